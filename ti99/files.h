// Files on a TI disk: found by name ("NAME", or "DIR.NAME" in a
// subdirectory), taken out as TIFILES files, put in from them, deleted,
// renamed, protected; the disk renamed; the allocation bitmap checked
// against the files. Everything works on a Disk in memory; a refusal
// changes nothing and says why.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ti99/disk.h"
#include "ti99/file_descriptor.h"

namespace sx::ti99 {

// The 128-byte header TI emulators and transfer tools put before a file's
// sectors.
inline constexpr std::size_t kTifilesHeaderBytes = 128;
// Data-chain entries a descriptor holds, and files a directory index holds.
inline constexpr std::size_t kMaxClusters = 76;
inline constexpr std::size_t kMaxDirectoryFiles = 127;

// Empty when the name is one TI can hold (1 to 10 printable characters, no
// blank, no period), else why not.
std::string NameProblem(std::string_view name);
// The name padded with blanks to 10 characters, as a descriptor holds it.
std::string StoredName(std::string_view name);
// The stored name without its padding.
std::string ShownName(std::string_view stored);

// A file found on the disk.
struct FileEntry {
  std::string path;               // "NAME" or "DIR.NAME", as shown
  std::uint16_t indexSector = 1;  // of its directory
  std::uint16_t descriptorSector = 0;
  FileDescriptor descriptor;
};

// Runs of data sectors, in file order: first sector and count.
struct Cluster {
  std::uint16_t first = 0;
  std::uint16_t count = 0;
};
// Where a unit is more than one sector, an entry names the unit a run
// begins at (and a run begins at a unit), as TI's controller keeps it.
std::vector<Cluster> DataChain(const Sector& descriptor, std::int32_t auSectors = 1);

// What ReadFileData and the rest give back: `ok`, else `why`.
struct [[nodiscard]] FileResult {
  bool ok = true;
  std::string why;
  static FileResult Refused(std::string why) { return {false, std::move(why)}; }
  explicit operator bool() const { return ok; }
};

// The check of a bitmap against the files.
struct CheckReport {
  std::vector<std::uint32_t> unowned;      // in use in the bitmap, by no file
  std::vector<std::uint32_t> unmarked;     // used by a file, free in the bitmap
  std::vector<std::uint32_t> sharedTwice;  // used by two files (or twice by one)
  std::vector<std::string> beyondDisk;     // files whose sectors lie past the disk's end
  bool Clean() const {
    return unowned.empty() && unmarked.empty() && sharedTwice.empty() && beyondDisk.empty();
  }
};

class TiFiles {
 public:
  explicit TiFiles(Disk& disk) : disk_(disk) {}

  // Every file, the root's first, then each subdirectory's, in index order.
  std::vector<FileEntry> List() const;
  std::optional<FileEntry> Find(std::string_view path) const;

  // The file's data sectors, in order.
  FileResult ReadData(const FileEntry& file, std::vector<std::uint8_t>& data) const;
  // The file as a TIFILES file: the header, then its sectors.
  FileResult Get(std::string_view path, std::vector<std::uint8_t>& tifiles) const;
  // A TIFILES file put in as `path`: its sectors allocated in the bitmap,
  // its descriptor written and its name placed in the directory's index in
  // name order.
  FileResult Put(std::string_view path, std::span<const std::uint8_t> tifiles);
  FileResult Remove(std::string_view path);
  FileResult Rename(std::string_view path, std::string_view newName);
  FileResult Protect(std::string_view path, bool on);
  FileResult RenameDisk(std::string_view newName);

  CheckReport Check() const;
  // The bitmap made again from the files.
  void MendBitmap();

 private:
  struct Directory {
    std::string name;  // empty for the root
    std::uint16_t index;
  };
  std::vector<Directory> Directories() const;
  std::optional<Directory> DirectoryOf(std::string_view path, std::string& name) const;
  FileResult Located(std::string_view path, FileEntry& file) const;
  FileResult Writable(std::string_view path, FileEntry& file) const;
  std::int32_t UnitSectors() const;
  std::uint32_t Units() const;
  bool UnitUsed(std::uint32_t unit) const;
  void MarkUnit(std::uint32_t unit, bool used);
  void MarkSectors(const std::vector<std::uint32_t>& sectors, bool used);
  std::vector<std::uint32_t> SectorsOf(const FileEntry& file) const;
  std::vector<std::uint32_t> FreeUnits() const;
  void WriteIndex(std::uint16_t index, const std::vector<std::uint16_t>& entries);
  std::vector<std::uint16_t> SortedIndex(std::uint16_t index) const;

  Disk& disk_;
};

// The blank formatted disk of a geometry: header, empty root, every other
// sector 0xE5 as the formatter leaves them.
Disk BlankDisk(const std::string& name, std::int32_t tracks, std::int32_t sides,
               std::int32_t sectorsPerTrack, std::int32_t density);

// A file's contents to look at: display files of 80-byte records as their
// lines of text, anything else as hex and characters.
std::vector<std::string> TextLines(const FileDescriptor& file, const Sector& descriptor,
                                   std::span<const std::uint8_t> data);
std::vector<std::string> HexLines(std::span<const std::uint8_t> bytes, std::uint32_t firstOffset = 0);
// The view: text for Dis/Var 80 and Dis/Fix 80, else hex.
std::vector<std::string> ContentLines(const FileDescriptor& file, const Sector& descriptor,
                                      std::span<const std::uint8_t> data);

}  // namespace sx::ti99
