// The TI catalog: the drive row, the volume row and the file list with the
// root and up to three subdirectories, as kestre's three lists show them.
// The same code lists a floppy (through the drive layer's track cache) and
// an image file; it reads sectors only through a SectorSource.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kestre/core/drive_layer.h"
#include "kestre/core/file_descriptor.h"
#include "kestre/core/image_file.h"
#include "kestre/core/sector.h"
#include "kestre/core/volume.h"
#include "platform/win32_types.h"

namespace sx::kestre {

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

// One row of the file list.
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

  // Index sectors: entry 0 the root (1), then the subdirectories; empty
  // when the volume has none.
  const std::vector<std::uint16_t>& Directories() const { return directories_; }
  // File rows now listed.
  int FileCount() const { return fileCount_; }

 private:
  void AddDirectoryRow(const std::string& name, std::uint16_t indexSector, bool active);
  void RemoveFileRows();

  SectorSource& sectors_;
  CatalogListing& listing_;
  std::vector<std::uint16_t> directories_;
  int fileCount_ = 0;
};

// How listing a volume ended.
enum class CatalogResult {
  Listed,
  Refused,        // not a TI disk, or it could not be opened or read: said
  DamagedHeader,  // a TI disk whose volume header does not parse: not said
  Cut,            // a directory's listing ended at a sector that cannot be read
};

// The catalog of the floppy in `drive`: the drive row, the volume row and
// the root. The disk stays open in `layer` for further directories, and the
// driver in its extended mode.
CatalogResult CatalogDrive(DriveLayer& layer, std::string_view drive, Catalog& catalog);
// The same for an image file: its volume row and the root. Refusals are
// shown as for a floppy, with the system's text when the file cannot be
// opened.
CatalogResult CatalogImage(ImageFileSectors& image, CatalogListing& listing, Catalog& catalog);

// The text shown for an image too short to hold its header and root index.
inline constexpr char kImageTooShortText[] = "The file is too short to be a TI disk image.";

}  // namespace sx::kestre
