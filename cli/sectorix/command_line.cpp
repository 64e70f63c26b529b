/*
 * Turns the words after the program name into one checked Command or the message for the first
 * problem found. Two tables drive it: one describes the options, the other what each command
 * allows and requires. ParseCommandLine finds the command's row, collects plain words and marks
 * options in a bit set, then compares both with the row. Only then does it interpret the plain
 * words, whose meaning depends on the command. Checks that combine format, name index and geometry
 * come last, because options may stand in any order.
 */
#include "cli/sectorix/command_line.h"

#include <charconv>
#include <limits>
#include <set>

#include "formats/catalog.h"

// GCC 12 at -O3 warns wrongly about overlapping copies inside std::string
// concatenation (its bug 105651); the messages below are plain concatenations.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace sx::cli {
namespace {

// One bit for each option, so that the allowed, required and already seen options are plain masks
// that can be tested with a single AND.
enum Opt : unsigned {
  kFormat = 1u << 0,
  kLayout = 1u << 1,
  kFrom = 1u << 2,
  kTo = 1u << 3,
  kGeometry = 1u << 4,
  kSkipBad = 1u << 5,
  kMarkBad = 1u << 6,
  kSlowStep = 1u << 7,
  kYes = 1u << 8,
  kNo = 1u << 9,
  kJson = 1u << 10,
  kPad = 1u << 11,
};

struct OptionForm {
  const char* name;
  Opt bit;
  bool takesValue;
};

// The order matters when several required options are missing: the first one in this table is
// reported. A read with neither --format nor --layout is told about --format.
constexpr OptionForm kOptions[] = {
    {"--format", kFormat, true},     {"--layout", kLayout, true},
    {"--from", kFrom, true},         {"--to", kTo, true},
    {"--geometry", kGeometry, true}, {"--skip-bad", kSkipBad, false},
    {"--mark-bad", kMarkBad, false}, {"--slow-step", kSlowStep, false},
    {"--yes", kYes, false},          {"--no", kNo, false},
    {"--json", kJson, false},        {"--pad", kPad, false},
};

// The number of positionals must fit the switch at the end of ParseCommandLine, which indexes them
// without a further check. Required options must also be in the allowed mask, or the command could
// never be given correctly.
struct CommandForm {
  const char* word;
  CommandKind kind;
  int positionals;     // words after the command
  unsigned allowed;    // options
  unsigned required;   // options that must be given
  const char* synopsis;
};

// A new row also needs its kind handled in the switch of ParseCommandLine. The synopsis serves
// both the usage text and the message for a wrong number of words, and is written by hand, so it
// must follow the masks.
constexpr CommandForm kCommands[] = {
    {"formats", CommandKind::Formats, 1, 0, 0, "formats DRIVE"},
    {"layouts", CommandKind::Layouts, 1, kGeometry, 0, "layouts FORMAT [--geometry C/H/SxB]"},
    {"read", CommandKind::Read, 2, kFormat | kLayout | kSkipBad | kMarkBad | kSlowStep | kYes | kNo,
     kFormat | kLayout,
     "read DRIVE FILE --format ID[:NAMEINDEX] --layout INDEX [--skip-bad] [--mark-bad] "
     "[--slow-step]"},
    {"write", CommandKind::Write, 2, kFormat | kLayout | kSlowStep | kYes | kNo, kFormat | kLayout,
     "write DRIVE FILE --format ID[:NAMEINDEX] --layout INDEX [--slow-step]"},
    {"format", CommandKind::Format, 1, kFormat | kSlowStep | kYes | kNo, kFormat,
     "format DRIVE --format ID [--slow-step] [--yes]"},
    {"convert", CommandKind::Convert, 2, kFormat | kFrom | kTo | kGeometry | kPad,
     kFormat | kFrom | kTo,
     "convert INPUT OUTPUT --format ID[:NAMEINDEX] --from INDEX --to INDEX "
     "[--geometry C/H/SxB] [--pad]"},
    {"detect", CommandKind::Detect, 1, kSlowStep, 0, "detect DRIVE [--slow-step]"},
    {"map", CommandKind::Map, 2, kSlowStep | kYes | kNo, 0, "map DRIVE FILE [--slow-step]"},
    {"ti-catalog", CommandKind::TiCatalog, 1, kJson, 0, "ti-catalog DRIVE|IMAGE [--json]"},
};

// Reads a whole text as a decimal or 0x hexadecimal number; none for anything else. "0x1F" gives
// 31 and "010" gives 10, as a leading zero does not mean octal. "12a" and a bare "0x" are refused.
template <typename T>
std::optional<T> ParseUnsigned(const std::string& text) {
  if (text.empty()) return std::nullopt;
  int base = 10;
  std::size_t start = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    start = 2;
  }
  T value{};
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  // Signs are refused before the conversion, also behind the prefix, so "-1" and "0x-1" are no
  // numbers.
  if (first == last || *first == '-' || *first == '+') return std::nullopt;
  auto [ptr, ec] = std::from_chars(first, last, value, base);
  // The error code catches a value too large for T, such as 4294967296 for 32 bits. The pointer
  // test catches characters left over after the digits.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

// A result without a command is a failure, and the message says why; success returns a command and
// an empty message.
ParseResult Error(std::string message) { return {std::nullopt, std::move(message)}; }

// Names must match in full, so abbreviations are not accepted. Null means that no command has such
// an option.
const OptionForm* FindOption(const std::string& name) {
  for (const auto& o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

}  // namespace

std::string FormatIdText(std::uint32_t id) {
  // 255 is written as "255", while 256 and above use the hexadecimal form.
  if (id < 0x100) return std::to_string(id);
  return platform::floppy::HexText(id);
}

std::optional<FormatArg> ParseFormatArg(const std::string& text) {
  FormatArg arg;
  const auto colon = text.find(':');
  // Without a colon, substr takes the whole text and the name index keeps its default. "2:1" gives
  // identifier 2 and index 1; "2:" fails because an empty index is no number.
  const auto id = ParseUnsigned<std::uint32_t>(text.substr(0, colon));
  if (!id) return std::nullopt;
  arg.id = *id;
  if (colon != std::string::npos) {
    const auto index = ParseUnsigned<std::uint32_t>(text.substr(colon + 1));
    if (!index) return std::nullopt;
    arg.nameIndex = *index;
  }
  return arg;
}

std::optional<DISK_GEOMETRY> ParseGeometryArg(const std::string& text) {
  // C/H/SxB
  const auto slash1 = text.find('/');
  // A separator that was not found is passed on as npos, so the single test of x below covers all
  // three. In "80/2/18x512" they stand at 2, 4 and 7, which cuts out 80, 2, 18 and 512.
  const auto slash2 = slash1 == std::string::npos ? slash1 : text.find('/', slash1 + 1);
  const auto x = slash2 == std::string::npos ? slash2 : text.find('x', slash2 + 1);
  if (x == std::string::npos) return std::nullopt;
  const auto c = ParseUnsigned<std::uint32_t>(text.substr(0, slash1));
  const auto h = ParseUnsigned<std::uint32_t>(text.substr(slash1 + 1, slash2 - slash1 - 1));
  const auto s = ParseUnsigned<std::uint32_t>(text.substr(slash2 + 1, x - slash2 - 1));
  const auto b = ParseUnsigned<std::uint32_t>(text.substr(x + 1));
  // Sizes a floppy can have; anything else is a typing error.
  if (!c || !h || !s || !b || *c == 0 || *c > 255 || *h == 0 || *h > 2 || *s == 0 || *s > 255 ||
      *b == 0 || *b > 16384)
    return std::nullopt;
  DISK_GEOMETRY g{};
  g.Cylinders.QuadPart = *c;
  g.TracksPerCylinder = *h;
  g.SectorsPerTrack = *s;
  g.BytesPerSector = *b;
  return g;
}

std::string UsageText() {
  std::string text =
      "Usage: sectorix COMMAND ...\n"
      "\n"
      "Commands:\n";
  // Built from the command table, so a new row appears here by itself; the explanations below are
  // fixed text.
  for (const auto& c : kCommands) text += std::string("  sectorix ") + c.synopsis + "\n";
  text +=
      "  sectorix help\n"
      "\n"
      "DRIVE is A: or B:. FORMAT and ID are format identifiers, decimal or 0x hexadecimal;\n"
      "NAMEINDEX picks one of the identifier's names (0 when left out). 'sectorix formats A:'\n"
      "lists what drive A: offers, 'sectorix layouts ID' the image layouts of a format.\n"
      "'sectorix detect A:' works out the format of the disk in A:, 'sectorix map A: FILE'\n"
      "writes the sector IDs of every track to a disk map file.\n"
      "'sectorix ti-catalog A:' lists the files of the TI-99/4A disk in A:, subdirectories\n"
      "included; 'sectorix ti-catalog IMAGE.dsk' those of a V9T9 image file.\n"
      "\n"
      "  --skip-bad    read unreadable sectors one by one and go on\n"
      "  --mark-bad    store unreadable sectors as 0xFF bytes (with --skip-bad)\n"
      "  --slow-step   step the drive's heads slowly\n"
      "  --yes, --no   answer the questions instead of asking\n"
      "  --json        ti-catalog: the listing as JSON\n"
      "\n"
      "Exit status: 0 success, 1 failed or cancelled, 2 bad usage, 3 completed with warnings.\n";
  return text;
}

// The checks run from general to specific, and the first that fails decides the message. No drive
// or file is opened here.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return Error("no command given");
  const std::string& word = args[0];
  if (word == "help" || word == "--help" || word == "-h") {
    if (args.size() > 1) return Error("'" + word + "' takes no arguments");
    return {Command{}, {}};
  }
  const CommandForm* form = nullptr;
  for (const auto& c : kCommands)
    if (word == c.word) form = &c;
  if (!form) return Error("unknown command '" + word + "'");

  Command cmd;
  cmd.kind = form->kind;
  std::vector<std::string> positionals;
  // The options met so far. It finds repeats during the loop and conflicts or missing options
  // after it.
  unsigned seen = 0;
  // The value of an option, as "--opt=value" or "--opt value".
  auto value = [&](std::string& out, std::size_t& i, const std::string& arg,
                   std::string::size_type eq) -> std::optional<std::string> {
    // Returns a problem, or nothing when out was set. "--format=" gives an empty text here, which
    // the parser of that option then refuses.
    if (eq != std::string::npos) {
      out = arg.substr(eq + 1);
      return std::nullopt;
    }
    if (i + 1 >= args.size()) return "option '" + arg.substr(0, eq) + "' needs a value";
    // Moves the caller's loop index too, so the value is not read again as a plain word. It is
    // taken whatever it looks like: "--format --yes" fails as a bad format.
    out = args[++i];
    return std::nullopt;
  };

  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only two dashes start an option. A word such as "-x" counts as a plain word and is judged by
    // its position.
    if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      positionals.push_back(arg);
      continue;
    }
    const auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const OptionForm* opt = FindOption(name);
    // An unknown option and one that belongs to another command get the same message, which names
    // the command.
    if (!opt || !(form->allowed & opt->bit))
      return Error("'" + std::string(form->word) + "' has no option '" + name + "'");
    // Refused even when both values agree, so no value silently replaces an earlier one.
    if (seen & opt->bit) return Error("option '" + name + "' given twice");
    seen |= opt->bit;
    std::string text;
    if (opt->takesValue) {
      if (auto problem = value(text, i, arg, eq)) return Error(*problem);
    } else if (eq != std::string::npos) {
      return Error("option '" + name + "' takes no value");
    }
    switch (opt->bit) {
      case kFormat: {
        cmd.format = ParseFormatArg(text);
        if (!cmd.format) return Error("'" + text + "' is not a format (ID or ID:NAMEINDEX)");
        break;
      }
      case kLayout:
      case kFrom:
      case kTo: {
        // The three options share this parsing, and the bit picks the field that receives the
        // number. Whether the format has such a layout is not tested here.
        const auto index = ParseUnsigned<std::size_t>(text);
        if (!index) return Error("'" + text + "' is not a layout index");
        (opt->bit == kLayout ? cmd.layout : opt->bit == kFrom ? cmd.fromLayout : cmd.toLayout) =
            *index;
        break;
      }
      case kGeometry:
        cmd.geometry = ParseGeometryArg(text);
        if (!cmd.geometry) return Error("'" + text + "' is not a geometry (such as 80/2/18x512)");
        break;
      case kSkipBad: cmd.skipBad = true; break;
      case kMarkBad: cmd.markBad = true; break;
      case kSlowStep: cmd.slowStep = true; break;
      case kJson: cmd.json = true; break;
      case kPad: cmd.pad = true; break;
      case kYes: cmd.policy = ui::AnswerPolicy::Yes; break;
      case kNo: cmd.policy = ui::AnswerPolicy::No; break;
    }
  }

  // Both options write the same policy field, where the later one would win. The conflict can
  // therefore be seen only in the seen bits.
  if ((seen & kYes) && (seen & kNo)) return Error("--yes and --no cannot both be given");
  if ((seen & kMarkBad) && !(seen & kSkipBad))
    return Error("--mark-bad needs --skip-bad: without it a bad sector ends the read");
  // Missing options are reported before a wrong number of words, as that message names exactly
  // what to add.
  for (const auto& o : kOptions)
    if ((form->required & o.bit) && !(seen & o.bit))
      return Error("'" + std::string(form->word) + "' needs " + o.name);
  // From here on, positionals[0] exists, and for commands with two words positionals[1] as well.
  // The switch below depends on it.
  if (positionals.size() != static_cast<std::size_t>(form->positionals))
    return Error("usage: sectorix " + std::string(form->synopsis));

  switch (cmd.kind) {
    case CommandKind::Formats:
    case CommandKind::Read:
    case CommandKind::Write:
    case CommandKind::Format:
    case CommandKind::Detect:
    case CommandKind::Map: {
      const auto letter = ParseDriveLetter(positionals[0]);
      if (!letter) return Error("'" + positionals[0] + "' is not a drive (A: or B:)");
      cmd.driveName = std::string(1, *letter) + ":";
      // For drive A the name is "A:" and the device path is \\.\A:, the form in which Windows
      // opens a drive as a device.
      cmd.devicePath = "\\\\.\\" + cmd.driveName;
      // Only these three of the group take a second word. For the others, index 1 would be past
      // the end.
      if (cmd.kind == CommandKind::Read || cmd.kind == CommandKind::Write ||
          cmd.kind == CommandKind::Map) {
        cmd.file = positionals[1];
        if (cmd.file.empty()) return Error("the file name is empty");
      }
      break;
    }
    case CommandKind::Layouts: {
      // The format comes from the plain word, and --format is not allowed for this command, so the
      // field has one source.
      cmd.format = ParseFormatArg(positionals[0]);
      if (!cmd.format) return Error("'" + positionals[0] + "' is not a format identifier");
      break;
    }
    case CommandKind::Convert:
      cmd.input = positionals[0];
      cmd.output = positionals[1];
      if (cmd.input.empty() || cmd.output.empty()) return Error("a file name is empty");
      break;
    case CommandKind::TiCatalog:
      // A drive, else the image file of that name.
      if (const auto letter = ParseDriveLetter(positionals[0])) {
        cmd.driveName = std::string(1, *letter) + ":";
        cmd.devicePath = "\\\\.\\" + cmd.driveName;
      } else {
        // A word that is not read as a drive is taken as a file name, so a mistyped drive ends up
        // here too. Whether the file exists is not tested.
        cmd.file = positionals[0];
        if (cmd.file.empty()) return Error("the file name is empty");
      }
      break;
    case CommandKind::Help:
      break;
  }

  if (cmd.format) {
    const auto names = formats::FormatNames(cmd.format->id);
    // Indexes start at 0, so with two names 1 is the last valid index and 2 is refused. A format
    // without names fails even for the default index.
    if (cmd.format->nameIndex >= names.size())
      return Error("format " + FormatIdText(cmd.format->id) + " has " +
                   std::to_string(names.size()) + (names.size() == 1 ? " name" : " names") +
                   "; name index " + std::to_string(cmd.format->nameIndex) + " is not one of them");
    if (cmd.format->id == 0 && cmd.kind != CommandKind::Layouts)
      return Error("format 0 is no format");
  }
  // Done last because the identifier may follow --geometry on the command line, or come from the
  // plain word of layouts. ParseGeometryArg leaves the media type at zero.
  if (cmd.geometry && cmd.format) cmd.geometry->MediaType = static_cast<MEDIA_TYPE>(cmd.format->id);
  return {cmd, {}};
}

}  // namespace sx::cli
