/*
 * Turns a drive, a disk name and six list positions into the parameters of a format run and the
 * texts shown with them. After construction a list changes through Select, which checks the
 * position, lets the list's rule correct it and then derives the key, format, sizes and parameters
 * anew. The defaults, the saved file and a preset replay their values through that same path, one
 * list at a time, so the order of their calls decides which rules they meet.
 */
#include "kestre/core/formatter_choices.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>
#include <vector>

#include "kestre/core/settings.h"
#include "kestre/core/ti99_names.h"
#include "platform/file_names.h"
#include "ti99/geometry.h"
#include "ti99/messages.h"
#include "ti99/ti_formats.h"

namespace sx::kestre {
namespace {

constexpr std::string_view kSidesItems[] = {"SS = Single Side", "DS = Double Side"};
constexpr std::string_view kDensityItems[] = {"SD = Single Density", "DD = Double Density",
                                              "HD = High Density"};
constexpr std::string_view kTracksItems[] = {"40", "80"};
constexpr std::string_view kSectorsItems[] = {"Normal", "Low: 16 Sect/Track"};
constexpr std::string_view kSteppingItems[] = {"Single Step", "Double Step"};
constexpr std::string_view kVerifyItems[] = {"Yes", "No"};
// Indexed by the numeric value of FormatterList, so the rows must stay in the order of that enum.
// The length of a row also decides which positions Select accepts.
constexpr std::span<const std::string_view> kLists[] = {kSidesItems,   kDensityItems,
                                                         kTracksItems,  kSectorsItems,
                                                         kSteppingItems, kVerifyItems};

// Default positions in list order: DS, DD, 40, Normal, Single Step, Yes.
constexpr int kDefaults[] = {kDoubleSide, kDoubleDensity, k40Tracks,
                             kNormalSectors, kSingleStep, kVerifyYes};

// The lists a file must set for its choices to count.
constexpr int kListsNeeded = 5;

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// The whole trimmed line has to be one decimal number: " 2" gives 2, while "2x", "+2", a blank
// line or a value too large for int gives nothing.
std::optional<int> Number(std::string_view line) {
  const std::string text = Trim(line);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// A quarter of the sectors: whole for every geometry, a fraction otherwise.
std::string KilobytesText(std::int32_t sectors) {
  // The remainder picks the fraction: 1440 sectors give "360" with nothing added, 361 sectors give
  // "90.25".
  static constexpr const char* kQuarters[] = {"", ".25", ".5", ".75"};
  return std::to_string(sectors / 4) + kQuarters[sectors % 4];
}

// The name of a format before its identifier: "... 360kB" of
// "... 360kB  &HF109946".
std::string NameBeforeIdentifier(std::string_view name) {
  // Without an '&' the search gives npos and substr keeps the whole name, so only the trailing
  // spaces go.
  const auto amp = name.find('&');
  std::string_view head = name.substr(0, amp);
  while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
  return std::string(head);
}

}  // namespace

std::span<const std::string_view> FormatterListItems(FormatterList list) {
  return kLists[static_cast<std::size_t>(list)];
}

std::string_view DriveOptionCaption(int option) {
  if (option == kDriveOptionA) return "A:";
  if (option == kDriveOptionB) return "B:";
  return {};
}

std::string TiDiskName(std::string_view name) {
  std::string out(name.substr(0, std::min<std::size_t>(name.size(), 10)));
  out.resize(10, ' ');
  return out;
}

// The positions are written directly, so no rule runs and no message box can appear here. The
// program's drive text is left alone until a drive option is selected.
FormatterChoices::FormatterChoices(std::string& selectedDrive) : selectedDrive_(selectedDrive) {
  diskName_ = kDefaultDiskName;
  for (std::size_t k = 0; k < kFormatterListCount; ++k) positions_[k] = kDefaults[k];
  Recompute();
}

bool FormatterChoices::Select(FormatterList list, int position) {
  if (position < 0 || position >= static_cast<int>(FormatterListItems(list).size())) return false;
  positions_[Index(list)] = position;
  // Runs before Recompute because the rule may put a position back. The result is still true then:
  // SD chosen while Low is set ends as DD, and the caller has to read the position again to see
  // it.
  ApplyRule(list);
  Recompute();
  return true;
}

void FormatterChoices::SetDiskName(const std::string& name) {
  diskName_ = name;
  // No other derived value depends on the name, so a full recomputation is not needed.
  params_.diskName = TiDiskName(diskName_);
}

bool FormatterChoices::SelectDrive(int option) {
  const std::string_view caption = DriveOptionCaption(option);
  if (caption.empty()) return false;
  driveOption_ = option;
  // Compared before the assignment, so choosing the drive already in use sets the option without
  // calling back.
  const bool changed = selectedDrive_ != caption;
  selectedDrive_ = std::string(caption);
  if (changed && driveChosen_) driveChosen_();
  return true;
}

void FormatterChoices::SetDefaults() {
  SetDiskName(kDefaultDiskName);
  SelectDrive(kDriveOptionA);
  // DD goes with either sector choice, so these selections raise no warning whatever positions
  // stood before.
  for (std::size_t k = 0; k < kFormatterListCount; ++k)
    Select(static_cast<FormatterList>(k), kDefaults[k]);
}

bool FormatterChoices::LoadFormatParms(const std::string& path) {
  // The file may lie in a stranger's folder: a larger one is refused unread.
  std::vector<std::string> lines;
  int set = 0;
  bool bad = !ReadTextLines(platform::FsPath(path), lines) || lines.size() < 2;
  if (!bad) {
    SetDiskName(Trim(lines[0]));
    const auto drive = Number(lines[1]);
    bad = !drive || !SelectDrive(*drive);
  }
  // Blank lines are passed over without using up a list, and nothing is read after the sixth
  // number. A file with only five numbers is accepted and leaves the sixth list, Verify, at the
  // position it had before the load.
  for (std::size_t i = 2; !bad && i < lines.size() && set < static_cast<int>(kFormatterListCount);
       ++i) {
    if (Trim(lines[i]).empty()) continue;
    const auto position = Number(lines[i]);
    bad = !position || !Select(static_cast<FormatterList>(set), *position);
    ++set;
  }
  if (!bad && set >= kListsNeeded) return true;
  // Lines before the bad one have already been applied, so every choice is reset, and the file is
  // then overwritten with the defaults.
  SetDefaults();
  SaveFormatParms(path);
  return false;
}

bool FormatterChoices::SaveFormatParms(const std::string& path) const {
  // Numbers as the original wrote them, after a space; Windows line ends.
  std::string text = diskName_ + kLineBreak + ' ' + std::to_string(driveOption_) + kLineBreak;
  for (int position : positions_) text += ' ' + std::to_string(position) + kLineBreak;
  return WriteWholeFile(platform::FsPath(path), text);
}

void FormatterChoices::Preset(const std::string& drive, const ImageInfo& image) {
  const Geometry* g = GeometryNumber(image.geometry);
  // An unknown geometry leaves all the choices as they were, the drive included.
  if (!g) return;
  const bool sixteen = g->sectorsPerTrack == 16;
  // Sectors before density when leaving 16 sectors, after it when going
  // there: either way round the rules would hold the density at DD.
  if (!sixteen) Select(FormatterList::SectorsPerTrack, kNormalSectors);
  SetDiskName(image.diskName);
  Select(FormatterList::Sides, image.lastHead == 1 ? kDoubleSide : kSingleSide);
  // The density of the geometry, which the header should repeat.
  Select(FormatterList::Density, g->density - 1);
  Select(FormatterList::Tracks, image.lastCylinder == 79 ? k80Tracks : k40Tracks);
  if (sixteen) Select(FormatterList::SectorsPerTrack, kLowSectors);
  Select(FormatterList::Stepping,
         HasStepping(image.formats[0].description, 'D') ? kDoubleStep : kSingleStep);
  Select(FormatterList::Verify, kVerifyNo);
  std::string upper;
  // The cast matters where char is signed: toupper is undefined for negative values other than
  // EOF.
  for (char c : drive) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Drive text that matches neither caption keeps the present drive.
  for (int option : {kDriveOptionA, kDriveOptionB})
    if (upper == DriveOptionCaption(option)) SelectDrive(option);
}

// The list just changed is the one that gives way; the other keeps its position. Positions are
// corrected in place, not through Select, so a correction sets off no further rule.
void FormatterChoices::ApplyRule(FormatterList list) {
  int& density = positions_[Index(FormatterList::Density)];
  int& sectors = positions_[Index(FormatterList::SectorsPerTrack)];
  if (list == FormatterList::Density) {
    if (density != kDoubleDensity && sectors == kLowSectors) {
      Warn(JoinLines({"Please disable 16 sector format in 'Sectors/Track' ",
                      "if you want to change Density format."}));
      // Low can only stand beside DD, so this is the density that held before the choice.
      // Restoring it also keeps the Single Density note below from following a refused change.
      density = kDoubleDensity;
    }
    if (density == kSingleDensity)
      Warn(JoinLines({"Single Density will work only if your PC motherboard supports it.",
                      "So, it just depends on your hardware, and *not* on this software. "}));
  } else if (list == FormatterList::SectorsPerTrack) {
    if (sectors == kLowSectors && density != kDoubleDensity) {
      Warn("16 sector format is allowed with Double Density format only. Sorry!");
      sectors = kNormalSectors;
    }
  }
}

void FormatterChoices::Recompute() {
  static constexpr std::int32_t kSectorsOf[] = {9, 18, 36};
  const std::int32_t tracks = Position(FormatterList::Tracks) == k80Tracks ? 80 : 40;
  const std::int32_t sides = Position(FormatterList::Sides) == kDoubleSide ? 2 : 1;
  const int density = Position(FormatterList::Density);
  const bool low = Position(FormatterList::SectorsPerTrack) == kLowSectors;
  // Low counts only with DD. The defaults give 18 sectors on 40 tracks and 2 sides, so 1440
  // sectors and 360 kB; with Low it is 16, so 1280 sectors and 320 kB.
  const std::int32_t perTrack = density == kDoubleDensity && low ? 16 : kSectorsOf[density];
  key_ = GeometryKey(tracks, sides, perTrack);
  const GeometryMatch match = LookUpGeometry(key_);
  std::size_t picked = 0;
  // Index 0 in the second place means that the geometry has a single format, which is then used
  // whatever the stepping. With two, the first is kept if its name carries the chosen stepping
  // letter, otherwise the second is taken without a check of its own.
  if (match.formatIndex[1] != 0) {
    const char letter = Position(FormatterList::Stepping) == kSingleStep ? 'S' : 'D';
    if (!HasStepping(FormatAt(match.formatIndex[0]).name, letter)) picked = 1;
  }
  const std::string_view name = FormatAt(match.formatIndex[picked]).name;
  // A name of 20 characters or fewer leaves the box empty.
  resultingFormat_ = name.size() > 20 ? NameBeforeIdentifier(name) + ": " + key_ : "";
  // Filled by position, so the values must follow the member order of FormatParams. Cylinders and
  // heads count from 0: 40 tracks and 2 sides give 0 to 39 and 0 to 1. The list position of the
  // density is one below its number there.
  params_ = FormatParams{TiDiskName(diskName_), match.identifier[picked], 0, tracks - 1, 0,
                         sides - 1, perTrack, density + 1, true,
                         Position(FormatterList::Verify) == kVerifyYes};
  sectorsPerTrack_ = std::to_string(perTrack);
  sectorsPerDisk_ = std::to_string(tracks * perTrack * sides);
  kbPerDisk_ = KilobytesText(tracks * perTrack * sides);
}

void FormatterChoices::Warn(const std::string& text) const {
  // With warnings off the rules still correct the positions, only silently.
  if (warnings_) ShowTitled(kFormatterTitle, text);
}

}  // namespace sx::kestre
