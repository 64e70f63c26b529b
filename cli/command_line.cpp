// The suite's command lines over CLI11.
#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "cli/common.h"
#include "platform/device_path.h"

namespace sx::cli {

// Sets up the parts common to the programs: version, help layout and the help command. The
// commands themselves are put in afterwards through Add.
CommandLine::CommandLine(const std::string& program, const std::string& about,
                         const std::string& footer)
    : program_(program), app_(about, program) {
  app_.footer(footer);
  app_.set_version_flag("--version", program + " " + SECTORIX_VERSION, "print the version and exit");
  app_.get_formatter()->column_width(30);
  app_.get_formatter()->label("REQUIRED", "(required)");
  app_.get_formatter()->label("SUBCOMMAND", "COMMAND");
  // Listed with the others, but answered before CLI11 parses: it would take
  // the command's name for that command.
  CLI::App& help = Add("help", "show the usage of a command, or of them all",
                       program + " help read");
  // Declared for the usage text. Parse reads the topic from the arguments itself and returns
  // before CLI11 could fill topic_.
  help.add_option("COMMAND", topic_, "the command")->type_name("");
}

// app_ owns the new command; the caller hangs its options and arguments on the returned reference.
CLI::App& CommandLine::Add(const std::string& name, const std::string& summary,
                           const std::string& example) {
  CLI::App* command = app_.add_subcommand(name, summary);
  command->group("Commands");
  command->footer("Example:\n  " + example);
  return *command;
}

bool CommandLine::Known(const std::string& command) const {
  // The filter that accepts everything is needed: without one, CLI11 returns just the commands met
  // in the last parse, and none before it. Names are compared exactly, case included.
  const auto commands = app_.get_subcommands([](const CLI::App*) { return true; });
  return std::any_of(commands.begin(), commands.end(),
                     [&](const CLI::App* c) { return c->get_name() == command; });
}

std::vector<std::string> CommandLine::CommandNames() const {
  std::vector<std::string> names;
  for (const CLI::App* c : app_.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(c->get_name());
  return names;
}

// Finds the first option that neither the program nor the command knows, to name it in place of
// CLI11's list of leftovers. With nothing found, Parse falls back to CLI11's own message.
std::optional<std::string> CommandLine::UnknownOption(const std::string& command,
                                                      const std::vector<std::string>& args) const {
  // get_subcommand throws for an unknown name, so `command` must be empty or one that Known
  // accepts.
  const CLI::App* sub = command.empty() ? &app_ : app_.get_subcommand(command);
  std::vector<std::string> known;
  // With no command both entries are app_ and its names are listed twice; NearestNames drops the
  // repeats.
  for (const CLI::App* app : {&app_, sub})
    for (const CLI::Option* o : app->get_options()) {
      for (const std::string& n : o->get_lnames()) known.push_back("--" + n);
      for (const std::string& n : o->get_snames()) known.push_back("-" + n);
    }
  // Skips the command's own name, which is the first argument when there is one.
  for (std::size_t i = command.empty() ? 0 : 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    // A lone "-" and negative numbers such as "-5" are values, not options.
    if (arg.size() < 2 || arg[0] != '-' || std::isdigit(static_cast<unsigned char>(arg[1]))) continue;
    // An option may carry its value: "--format=720" is looked up as "--format".
    const std::string name = arg.substr(0, arg.find('='));
    if (std::find(known.begin(), known.end(), name) != known.end()) continue;
    return "unknown option '" + name + "'" + DidYouMean(name, known);
  }
  return std::nullopt;
}

// Returns the usage exit code so that callers can report and leave in one statement. For a mistake
// in read the second line ends in "help read", otherwise in plain "help".
int CommandLine::Usage(std::ostream& err, const std::string& what,
                       const std::string& command) const {
  err << program_ << ": " << what << "\nTry '" << program_ << " help"
      << (command.empty() ? "" : " " + command) << "'.\n";
  return kExitUsage;
}

std::string CommandLine::Help(const std::string& command) {
  // Not App::help, which would answer for the command parsed last.
  if (command.empty())
    return app_.get_formatter()->make_help(&app_, program_, CLI::AppFormatMode::Normal);
  // Throws for a name CLI11 does not have; Parse checks the topic with Known first.
  const CLI::App* sub = app_.get_subcommand(command);
  return sub->get_formatter()->make_help(sub, program_ + " " + command, CLI::AppFormatMode::Normal);
}

// A value means that the call is finished and is the exit code to leave with. No value means that
// a command was parsed, its variables are filled and chosen_ names it, ready to run.
std::optional<int> CommandLine::Parse(const std::vector<std::string>& args, std::ostream& out,
                                      std::ostream& err) {
  if (args.empty()) return Usage(err, "no command given", "");
  const std::string& first = args[0];
  // A leading dash, as in "--version", leaves `command` empty, and messages and help then concern
  // the whole program.
  const bool option = !first.empty() && first[0] == '-';
  // CLI11 would only say that a command is missing.
  if (!option && !Known(first))
    return Usage(err, "unknown command '" + first + "'" + DidYouMean(first, CommandNames()), "");
  const std::string command = option ? std::string() : first;
  if (command == "help") {
    if (args.size() > 2) return Usage(err, "help takes one command", "");
    std::string topic = args.size() == 2 ? args[1] : std::string();
    // "help --help" asks for the usage of help itself.
    if (topic == "--help" || topic == "-h") topic = command;
    if (!topic.empty() && !Known(topic))
      return Usage(err, "unknown command '" + topic + "'" + DidYouMean(topic, CommandNames()), "");
    chosen_ = command;
    out << Help(topic);
    return kExitOk;
  }

  // CLI11's parse of a vector takes the arguments from its back, so they are handed over last
  // first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app_.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // "read --help" shows read's usage and a bare "--help" that of the program, because `command`
    // is empty there.
    out << Help(command);
    return kExitOk;
  } catch (const CLI::CallForVersion& e) {
    out << e.what() << "\n";
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    // Options without a command fail in CLI11 as a missing requirement; this gives them the same
    // words as an empty command line.
    if (command.empty() && e.get_exit_code() == static_cast<int>(CLI::ExitCodes::RequiredError))
      return Usage(err, "no command given", "");
    // CLI11 lists every word left over, values of the unknown option first.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::ExtrasError))
      if (auto unknown = UnknownOption(command, args)) return Usage(err, *unknown, command);
    return Usage(err, e.what(), command);
  }
  // Options alone ("--", or one of a command's before it) name nothing to run.
  if (command.empty()) return Usage(err, "no command given", "");
  chosen_ = command;
  return std::nullopt;
}

// The words are captured by value, so the validator may outlive the caller's list. CLI11 takes an
// empty result as accepted and any other text as the error.
CLI::Validator OneOf(std::vector<std::string> words) {
  return CLI::Validator(
      [words](const std::string& text) {
        if (std::find(words.begin(), words.end(), text) != words.end()) return std::string();
        std::string list;
        for (const std::string& w : words) list += (list.empty() ? "" : ", ") + w;
        return "'" + text + "' is not one of " + list;
      },
      "", "one of");
}

// `what` carries its own article, since it completes the message "'x' is not ...".
CLI::Validator IsA(const std::string& what, std::function<bool(const std::string&)> test) {
  return CLI::Validator(
      [what, test](const std::string& text) {
        return test(text) ? std::string() : "'" + text + "' is not " + what;
      },
      "", what);
}

const CLI::Validator& DriveLetter() {
  // Built on first use and kept for the life of the program, so the returned reference stays
  // valid.
  static const CLI::Validator validator = IsA(
      "a drive (A: or B:)", [](const std::string& text) { return ParseDriveLetter(text).has_value(); });
  return validator;
}

// Checks that a name was given, not that the file exists. CLI11 writes into `file` while parsing,
// so that string has to live at least until then.
CLI::Option* AddFileArg(CLI::App& app, const std::string& name, std::string& file,
                        const std::string& help) {
  static const CLI::Validator named(
      [](const std::string& text) {
        return text.empty() ? std::string("the file name is empty") : std::string();
      },
      "", "file");
  return app.add_option(name, file, help)->required()->check(named)->type_name("");
}

// Stores the text as the user typed it; DriveName turns it into a letter and a colon.
CLI::Option* AddDriveArg(CLI::App& app, std::string& drive, const std::string& help) {
  return app.add_option("DRIVE", drive, help)->required()->check(DriveLetter())->type_name("");
}

std::string DriveName(const std::string& text) {
  const auto letter = ParseDriveLetter(text);
  // Meant for text that DriveLetter has accepted: anything without a drive letter comes out as
  // "A:".
  return std::string(1, letter.value_or('A')) + ":";
}

std::string DevicePath(const std::string& driveName) { return platform::DevicePathOfDrive(driveName); }

}  // namespace sx::cli

namespace sx::cli {
namespace {

std::string LowerCase(std::string text) {
  // The cast matters: tolower is undefined for the negative values that bytes above 127 have where
  // char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Letters put in, left out, changed or swapped with their neighbour.
std::size_t EditDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b. Each cell
  // builds on shorter prefixes, so the last one compares the whole words.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  // Against an empty word the distance is the length of the other: that many letters left out or
  // put in.
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The cheapest of leaving out a letter of a, putting in one of b, or pairing the two, which
      // is free when they are equal.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                          d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // A swap of neighbours costs 1 instead of two changes, so "raed" is 1 away from "read". It
      // looks two rows and columns back, hence the test on i and j.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

// Gathers the names that share the smallest distance to the word, in the order given and ignoring
// case, and returns them as spelled in `names`.
std::vector<std::string> NearestNames(const std::string& word, const std::vector<std::string>& names) {
  const std::string lower = LowerCase(word);
  // A slip: one letter in a short name, two or more in a long one.
  const std::size_t slip = lower.size() <= 4 ? 1 : std::max<std::size_t>(2, lower.size() / 4);
  // One above the limit, so that the first name within it becomes the best so far.
  std::size_t best = slip + 1;
  std::vector<std::string> nearest;
  for (const std::string& name : names) {
    const std::size_t d = EditDistance(lower, LowerCase(name));
    if (d > slip || d > best) continue;
    // A closer name discards those found before; one at an equal distance joins them.
    if (d < best) nearest.clear();
    best = d;
    if (std::find(nearest.begin(), nearest.end(), name) == nearest.end()) nearest.push_back(name);
  }
  if (nearest.size() > 3) nearest.resize(3);
  return nearest;
}

// Gives nothing when no name is near, and otherwise starts with a space, so callers can append the
// result to a message unconditionally.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& names) {
  const std::vector<std::string> nearest = NearestNames(word, names);
  if (nearest.empty()) return {};
  std::string text = " (did you mean ";
  for (std::size_t i = 0; i < nearest.size(); ++i) {
    // The last name is joined by "or", earlier ones by commas: 'a' or 'b', and 'a', 'b' or 'c'.
    if (i > 0) text += i + 1 == nearest.size() ? " or " : ", ";
    text += "'" + nearest[i] + "'";
  }
  return text + "?)";
}

}  // namespace sx::cli
