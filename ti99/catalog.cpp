/*
 * Formats the cells of the drive, volume and file rows and fills the file list of one volume.
 * Catalog reads sectors through its SectorSource and writes rows straight into the CatalogListing
 * it was given. ListVolume puts the directory rows first and records their index sectors in
 * directories_ in the same order, so a row's position is also its position there. ListDirectory
 * then replaces what stands behind those rows, and OpenDirectory relies on the shared numbering to
 * find the index sector of a row.
 */
#include "ti99/catalog.h"

#include <algorithm>

#include "ti99/ti_formats.h"

namespace sx::ti99 {
namespace {

// "1440" -> "1,440".
std::string Grouped(std::uint64_t value, std::string_view separator) {
  std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before a digit when the digits still to come, this one included, are a
    // multiple of three: in 1440 that is before the first 4, with three left.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return out;
}

FileRow RowOfFile(int number, std::uint16_t sector, const FileDescriptor& f) {
  FileRow row;
  row.cells = {std::to_string(number), f.name,
               ProtectionMark(f), std::to_string(FileSectors(f)),
               std::to_string(FileLength(f)), TypeColumn(f),
               ""};
  row.tag = sector;
  row.file = f;
  return row;
}

}  // namespace

std::string DriveSizeText(const DISK_GEOMETRY& g, std::string_view groupSeparator) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(g.Cylinders.QuadPart) *
                              g.TracksPerCylinder * g.SectorsPerTrack * g.BytesPerSector;
  struct Unit {
    std::uint64_t below;
    int shift;
    const char* name;
  };
  static constexpr Unit kUnits[] = {
      {1ull << 23, 10, " KB"}, {1ull << 30, 20, " MB"}, {1ull << 40, 30, " GB"}, {0, 40, " TB"}};
  for (const Unit& u : kUnits) {
    // KB serves below 8192 KB, MB below 1024 MB and GB below 1024 GB; the entry with 0 takes
    // whatever is larger. 1474560 bytes are under 2^23, so (1474560 + 512) >> 10 gives "1,440 KB",
    // while exactly 2^23 bytes give "8 MB".
    if (u.below != 0 && bytes >= u.below) continue;
    // Rounded half up, as the system formats a number without decimals.
    const std::uint64_t unit = 1ull << u.shift;
    return Grouped((bytes + unit / 2) >> u.shift, groupSeparator) + u.name;
  }
  return {};
}

std::string VolumeSizeText(std::int32_t totalSectors) {
  static constexpr const char* kQuarters[] = {"", ".25", ".5", ".75"};
  // The remainder picks the quarter: 90 sectors are 22 and a remainder of 2, so "22.5 KB". The
  // total must not be negative, since the remainder is an index.
  return std::to_string(totalSectors / 4) + kQuarters[totalSectors % 4] + " KB";
}

std::string DensityText(std::int32_t density) {
  std::string text = std::to_string(density) + " = ";
  // 1, 2 and 3 pick S, D and H, so density 3 gives "3 = HD". The range test keeps other values
  // from indexing outside the literal.
  if (density >= 1 && density <= 3) text += "SDH"[density - 1];
  return text + "D";
}

std::vector<std::string> DriveRow(const std::string& drive, const DISK_GEOMETRY& g,
                                  std::string_view groupSeparator) {
  return {"Drive " + drive,
          DriveSizeText(g, groupSeparator),
          std::to_string(g.Cylinders.QuadPart),
          std::to_string(g.TracksPerCylinder),
          std::to_string(g.SectorsPerTrack),
          std::to_string(g.BytesPerSector),
          MediaDescription(static_cast<std::uint32_t>(g.MediaType))};
}

std::vector<std::string> VolumeRow(const VolumeInfo& v) {
  return {v.name,
          VolumeSizeText(v.totalSectors),
          std::to_string(v.tracks),
          std::to_string(v.sides),
          std::to_string(v.sectorsPerTrack),
          DensityText(v.density),
          std::to_string(v.auSectors),
          std::to_string(v.totalSectors),
          std::to_string(v.freeSectors),
          std::to_string(v.usedSectors),
          std::to_string(v.files)};
}

void CatalogListing::ClearLists() {
  drive_.reset();
  geometry_ = {};
  volume_.reset();
  files_.clear();
}

void CatalogListing::ShowDriveGeometry(const std::string& drive, const DISK_GEOMETRY& geometry) {
  drive_ = drive;
  geometry_ = geometry;
}

void CatalogListing::ShowVolumeInfo(const VolumeInfo& volume) { volume_ = volume; }

bool Catalog::ListVolume(const Sector& header) {
  listing_.Files().clear();
  directories_.clear();
  const std::vector<SubdirectoryEntry> subdirectories = Subdirectories(header);
  // Without subdirectories directories_ stays empty, which makes OpenDirectory refuse whatever row
  // it is given.
  if (!subdirectories.empty()) {
    AddDirectoryRow(kRootText, 1, true);
    directories_.push_back(1);
  }
  for (const SubdirectoryEntry& d : subdirectories) {
    AddDirectoryRow(d.name, d.indexSector, false);
    directories_.push_back(d.indexSector);
  }
  return ListDirectory(1);
}

bool IsBlankHeader(const Sector& header) {
  // Comparing with the first byte rather than with zero lets a disk filled with some other value
  // count as blank too.
  return std::all_of(header.begin(), header.end(), [&](std::uint8_t b) { return b == header[0]; });
}

std::string UnreadableSectorText(std::uint32_t sector) {
  return "Sector " + std::to_string(sector) + " cannot be read: the list ends here.";
}

void Catalog::NoteDamagedHeader(const Sector& header) {
  // The directory rows go as well, as their index sectors came from a header that no longer holds.
  // The note becomes the one row of the list.
  listing_.Files().clear();
  directories_.clear();
  fileCount_ = 0;
  AddNoteRow(IsBlankHeader(header) ? kBlankHeaderText : kDamagedHeaderText);
}

bool Catalog::ListDirectory(std::uint16_t indexSector) {
  // The old file rows go before the first read, so a failure leaves the directory rows and a note,
  // not the files of another directory.
  RemoveFileRows();
  Sector index;
  if (!sectors_.ReadSector(indexSector, index)) {
    AddNoteRow(UnreadableSectorText(indexSector));
    return false;
  }
  for (std::uint16_t sector : DirectoryEntries(index)) {
    Sector descriptor;
    if (!sectors_.ReadSector(sector, descriptor)) {
      // Files listed before this descriptor stay; the note stands behind them and the remaining
      // entries are not tried.
      AddNoteRow(UnreadableSectorText(sector));
      return false;
    }
    ++fileCount_;
    listing_.Files().push_back(RowOfFile(fileCount_, sector, DecodeFileDescriptor(descriptor)));
  }
  return true;
}

bool Catalog::OpenDirectory(std::size_t row) {
  std::vector<FileRow>& rows = listing_.Files();
  // directories_ has one entry for each directory row, so its size also turns away the file and
  // note rows behind them.
  if (row >= rows.size() || row >= directories_.size()) return false;
  // The text in the sectors column is what records which directory is open.
  if (!rows[row].directory || rows[row].cells[kSectorsColumn] == kActiveDirText) return false;
  for (FileRow& r : rows)
    if (r.directory) r.cells[kSectorsColumn].clear();
  // The mark moves before the listing starts, so a directory whose index cannot be read still
  // counts as the open one.
  rows[row].cells[kSectorsColumn] = kActiveDirText;
  return ListDirectory(directories_[row]);
}

void Catalog::AddDirectoryRow(const std::string& name, std::uint16_t indexSector, bool active) {
  FileRow row;
  row.cells.assign(kFileColumns.size(), "");
  row.cells[kNumberColumn] = name;
  row.cells[kNameColumn] = kDirText;
  if (active) row.cells[kSectorsColumn] = kActiveDirText;
  row.tag = indexSector;
  row.directory = true;
  listing_.Files().push_back(std::move(row));
}

void Catalog::AddNoteRow(const std::string& text) {
  FileRow row;
  row.cells.assign(kFileColumns.size(), "");
  row.cells[kNameColumn] = "--";
  row.cells[kCommentsColumn] = text;
  listing_.Files().push_back(std::move(row));
}

void Catalog::RemoveFileRows() {
  std::vector<FileRow>& rows = listing_.Files();
  // Note rows are not directories either, so a note from an earlier listing goes with the files.
  std::erase_if(rows, [](const FileRow& r) { return !r.directory; });
  fileCount_ = 0;
}

}  // namespace sx::ti99
