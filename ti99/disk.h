// A whole TI disk in memory, which a change works on before it goes back to
// its image or its floppy at once, and the image file it comes from.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ti99/sector.h"

namespace sx::ti99 {

class Disk final : public SectorSource {
 public:
  Disk() = default;
  explicit Disk(std::vector<Sector> sectors) : sectors_(std::move(sectors)) {}

  // The disk's sectors from `source`: as many as its header says. False
  // (with the sector that failed) when one cannot be read, and when the
  // header names no disk with a root index.
  bool Load(SectorSource& source, std::uint32_t& failed);

  bool ReadSector(std::uint32_t n, Sector& out) override;
  std::uint32_t Count() const { return static_cast<std::uint32_t>(sectors_.size()); }
  const Sector& Get(std::uint32_t n) const { return sectors_.at(n); }
  // Sector `n` to change; it is counted as changed.
  Sector& Change(std::uint32_t n);
  const std::set<std::uint32_t>& Changed() const { return changed_; }
  // The image's bytes: the sectors in order.
  std::vector<std::uint8_t> Bytes() const;

 private:
  std::vector<Sector> sectors_;
  std::set<std::uint32_t> changed_;
};

// A V9T9 image file read whole, and written back whole or not at all.
struct ImageFile {
  Disk disk;
  // Bytes past the last sector (a bad-sector record), kept as they were.
  std::vector<std::uint8_t> tail;
};

// What became of reading or writing a file: empty when it worked, else the
// reason in words.
// The whole file (platform::ReadWholeFile), refused when it is longer than
// `limit`.
std::string ReadWholeFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes);
// A new file of `bytes` moved over whatever has the name.
std::string ReplaceWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
// Reads `path`; refuses a file that is no V9T9 image (no "DSK" mark, a
// header that does not parse, shorter than its header says) or is larger
// than any TI disk.
std::string ReadImageFile(const std::string& path, ImageFile& image);
// Replaces `path` with the image: a new file moved over the old one.
std::string WriteImageFile(const std::string& path, const ImageFile& image);

}  // namespace sx::ti99
