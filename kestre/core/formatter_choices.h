// The formatter's choices: drive, disk name and six lists, the rules that
// keep them to the formats that exist, what they come to (the format, its
// sectors and size, the FormatParams of a run), and FormatParms.ini, where
// they are kept between runs of the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "kestre/core/image_info.h"

namespace sx::kestre {

inline constexpr char kFormatterTitle[] = "TI Disk Formatter";
inline constexpr char kFormatParmsFile[] = "FormatParms.ini";
inline constexpr char kDefaultDiskName[] = "KESTREDISK";

// The lists in the order FormatParms.ini keeps them.
enum class FormatterList { Sides, Density, Tracks, SectorsPerTrack, Stepping, Verify };
inline constexpr std::size_t kFormatterListCount = 6;
std::span<const std::string_view> FormatterListItems(FormatterList list);

// Positions in the lists that the rules name.
enum Sides { kSingleSide = 0, kDoubleSide = 1 };
enum Density { kSingleDensity = 0, kDoubleDensity = 1, kHighDensity = 2 };
enum Tracks { k40Tracks = 0, k80Tracks = 1 };
enum SectorsChoice { kNormalSectors = 0, kLowSectors = 1 };
enum Stepping { kSingleStep = 0, kDoubleStep = 1 };
enum Verify { kVerifyYes = 0, kVerifyNo = 1 };

// The drive options: their numbers as FormatParms.ini keeps them.
inline constexpr int kDriveOptionA = 2;
inline constexpr int kDriveOptionB = 3;
// "A:" or "B:"; empty for any other number.
std::string_view DriveOptionCaption(int option);

// What one format run uses.
struct FormatParams {
  std::string diskName;  // 10 characters
  std::uint32_t mediaType = 0;
  std::int32_t firstCylinder = 0, lastCylinder = 0;
  std::int32_t firstHead = 0, lastHead = 0;
  std::int32_t sectorsPerTrack = 0;
  std::int32_t density = 0;  // 1 SD, 2 DD, 3 HD
  bool initialise = true;    // header and empty root after formatting
  bool verify = true;        // every track read back afterwards
};

// `name` padded with spaces or cut to the 10 characters of a TI name.
std::string TiDiskName(std::string_view name);

class FormatterChoices {
 public:
  // `selectedDrive` is the program's drive text, which the drive options set.
  explicit FormatterChoices(std::string& selectedDrive);

  // Whether the rules explain themselves in message boxes.
  void SetWarnings(bool on) { warnings_ = on; }
  // Called when a drive option changes the program's drive, so that the
  // main window shows the drive its next Read or Write uses.
  void OnDriveChosen(std::function<void()> chosen) { driveChosen_ = std::move(chosen); }

  int Position(FormatterList list) const { return positions_[Index(list)]; }
  // As the user's choice: the list's rule, then the recomputation. False,
  // changing nothing, for a position the list does not have.
  bool Select(FormatterList list, int position);

  const std::string& DiskName() const { return diskName_; }
  void SetDiskName(const std::string& name);
  int DriveOption() const { return driveOption_; }
  // False for a number that is no drive option.
  bool SelectDrive(int option);

  // The read-only boxes and the stepping label.
  const std::string& ResultingFormat() const { return resultingFormat_; }
  const std::string& SectorsPerTrackText() const { return sectorsPerTrack_; }
  const std::string& SectorsPerDiskText() const { return sectorsPerDisk_; }
  const std::string& KbPerDiskText() const { return kbPerDisk_; }
  bool SteppingLabelShown() const { return Position(FormatterList::Stepping) == kSingleStep; }
  const FormatParams& Params() const { return params_; }
  // The geometry key of the choices, "40/2/18x256".
  const std::string& Key() const { return key_; }

  // Name "KESTREDISK", A:, DS, DD, 40, Normal, Single Step, Verify Yes.
  void SetDefaults();
  // The choices of the file; false, with the defaults set and saved, when
  // it is missing, unreadable or holds fewer than five lists.
  bool LoadFormatParms(const std::string& path);
  // The eight lines; false when the file cannot be written.
  bool SaveFormatParms(const std::string& path) const;

  // The choices that format a floppy to take `image` in `drive` ("a:"),
  // with no verify and no header of its own.
  void Preset(const std::string& drive, const ImageInfo& image);

 private:
  static std::size_t Index(FormatterList list) { return static_cast<std::size_t>(list); }
  void ApplyRule(FormatterList list);
  void Recompute();
  void Warn(const std::string& text) const;

  std::string& selectedDrive_;
  std::function<void()> driveChosen_;
  bool warnings_ = true;
  std::array<int, kFormatterListCount> positions_{};
  std::string diskName_;
  int driveOption_ = kDriveOptionA;
  std::string key_;
  std::string resultingFormat_, sectorsPerTrack_, sectorsPerDisk_, kbPerDisk_;
  FormatParams params_;
};

}  // namespace sx::kestre
