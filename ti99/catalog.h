// The TI catalog: the drive row, the volume row and the file list with the
// root and up to three subdirectories, as kestre's three lists show them.
// The same code lists a floppy and an image file; it reads sectors only
// through a SectorSource.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ti99/file_descriptor.h"
#include "ti99/image_file.h"
#include "ti99/sector.h"
#include "ti99/volume.h"
#include "platform/win32_types.h"

namespace sx::ti99 {

inline constexpr std::array<std::string_view, 7> kDriveColumns = {
    "Disk", "Size", "Tracks", "Sides", "Sct/Track", "SecLen", "Media Type"};
inline constexpr std::array<std::string_view, 11> kVolumeColumns = {
    "TI Diskname", "Size", "Tracks", "Sides", "Sct/Track", "Density",
    "AU-sectors",  "Sectors", "Free", "Used", "Files"};
inline constexpr std::array<std::string_view, 7> kFileColumns = {
    "n ", "Filename", "Prot.", "File Sectors", "File Length", "File Type", "Comments"};
// Where the file list's columns are.
enum FileColumn : std::size_t {
  kNumberColumn, kNameColumn, kProtectionColumn, kSectorsColumn, kLengthColumn, kTypeColumn,
  kCommentsColumn
};

// The lists that show what is read of a disk. kestre's windows add rows to
// their list views; sectorix keeps them for printing.
class CatalogRows {
 public:
  virtual ~CatalogRows() = default;
  // Empties the drive, volume and file lists.
  virtual void ClearLists() = 0;
  // The drive row: `drive` is the text after "Drive ", such as "A:".
  virtual void ShowDriveGeometry(const std::string& drive, const DISK_GEOMETRY& geometry) = 0;
  virtual void ShowVolumeInfo(const VolumeInfo& volume) = 0;
};

// Whether every byte of the header is the same: a disk formatted without a
// TI volume, or a sector never written.
bool IsBlankHeader(const Sector& header);
// The notes of the file list, in its comments column.
std::string UnreadableSectorText(std::uint32_t sector);
inline constexpr char kBlankHeaderText[] =
    "The volume header (sector 0) is blank: the disk holds no TI volume.";
inline constexpr char kDamagedHeaderText[] =
    "The volume header (sector 0) is damaged: no files can be listed.";

inline constexpr char kRootText[] = "<Root>";
inline constexpr char kDirText[] = "<DIR>";
inline constexpr char kActiveDirText[] = "<Active Dir>";

// The drive's capacity in KB, MB, GB or TB, its digits grouped by
// `groupSeparator` (the system's grouping: "1,440 KB" in English).
std::string DriveSizeText(const DISK_GEOMETRY& geometry, std::string_view groupSeparator = ",");
// Total sectors / 4 without trailing zeros: "22.5 KB".
std::string VolumeSizeText(std::int32_t totalSectors);
// "2 = DD"; beyond HD only the D: "4 = D".
std::string DensityText(std::int32_t density);

// The texts of a drive row and a volume row, column by column.
std::vector<std::string> DriveRow(const std::string& drive, const DISK_GEOMETRY& geometry,
                                  std::string_view groupSeparator = ",");
std::vector<std::string> VolumeRow(const VolumeInfo& volume);

// One row of the file list: a file, a directory, or a note that says why
// the list ends (neither a file nor a directory).
struct FileRow {
  std::vector<std::string> cells;  // the columns of kFileColumns
  // The descriptor's sector; for a directory row its index sector.
  std::uint16_t tag = 0;
  bool directory = false;
  bool checked = false;  // the row's check mark in the window
  std::optional<FileDescriptor> file;  // what a file row was made from
};

// The three lists as the catalog fills them; the windows show them, and
// sectorix prints them.
class CatalogListing final : public CatalogRows {
 public:
  void ClearLists() override;
  void ShowDriveGeometry(const std::string& drive, const DISK_GEOMETRY& geometry) override;
  void ShowVolumeInfo(const VolumeInfo& volume) override;

  // The drive row's drive text ("A:") and geometry, when shown.
  const std::optional<std::string>& Drive() const { return drive_; }
  const DISK_GEOMETRY& Geometry() const { return geometry_; }
  const std::optional<VolumeInfo>& Volume() const { return volume_; }
  std::vector<FileRow>& Files() { return files_; }
  const std::vector<FileRow>& Files() const { return files_; }

 private:
  std::optional<std::string> drive_;
  DISK_GEOMETRY geometry_{};
  std::optional<VolumeInfo> volume_;
  std::vector<FileRow> files_;
};

// The file list of one volume: the directory rows, then the files of the
// directory that is open.
class Catalog {
 public:
  Catalog(SectorSource& sectors, CatalogListing& listing) : sectors_(sectors), listing_(listing) {}

  // Directory rows for the subdirectories of `header` (none: no "<Root>"
  // row either), then the root's files. False when the listing ended early.
  bool ListVolume(const Sector& header);
  // Replaces the file rows with those of the directory whose index is
  // `indexSector`. False when the index or a descriptor cannot be read: the
  // list ends there.
  bool ListDirectory(std::uint16_t indexSector);
  // As double-clicking file list row `row`: a directory row that is not
  // the open one becomes it and its files are listed. False otherwise.
  bool OpenDirectory(std::size_t row);

  // A note row in place of the files, for a header that does not parse.
  void NoteDamagedHeader(const Sector& header);

  // Index sectors: entry 0 the root (1), then the subdirectories; empty
  // when the volume has none.
  const std::vector<std::uint16_t>& Directories() const { return directories_; }
  // File rows now listed.
  int FileCount() const { return fileCount_; }

 private:
  void AddDirectoryRow(const std::string& name, std::uint16_t indexSector, bool active);
  void RemoveFileRows();
  void AddNoteRow(const std::string& text);

  SectorSource& sectors_;
  CatalogListing& listing_;
  std::vector<std::uint16_t> directories_;
  int fileCount_ = 0;
};

}  // namespace sx::ti99
