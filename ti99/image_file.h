// TI disk image files on the PC: V9T9 sector dumps in TI logical order,
// with no header of their own. What their volume header says about them,
// and their sectors for the catalog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ti99/sector.h"
#include "platform/win32_types.h"

namespace sx::ti99 {

inline constexpr char kNotV9T9Key[] = "-- not a V9T9 Disk";

// The size status texts.
inline constexpr char kSizeExact[] = "Yes";
inline constexpr char kSizeOver[] = "Oversized!";
inline constexpr char kSizeUnder[] = "Undersized!";

struct ImageAnalysis {
  bool opened = false;      // the file could be opened
  bool headerRead = false;  // and holds at least a whole sector 0
  std::string key;          // "40/2/9x256", or kNotV9T9Key
  std::string label;        // "(DS/SD 40T) 180kB"
  std::string diskName;     // 10 characters, as stored
  std::int64_t expectedBytes = 0;
  std::int64_t fileLength = 0;
  std::string sizeStatus;
  // As stored, without the substitutions of ParseVolumeHeader.
  std::int32_t sectorsPerTrack = 0;
  std::int32_t tracks = 0;
  std::int32_t sides = 0;
  std::int32_t density = 0;
};

// Reads the length and the first sector of the file, which others may keep
// reading meanwhile. A file without the "DSK" mark gets kNotV9T9Key and
// nothing else derived; so does one that cannot be opened or is too short.
ImageAnalysis AnalyseImageFile(const std::string& path);

// Bytes in kB, rounded with halves to even.
std::int64_t RoundedKilobytes(std::int64_t bytes);

// "(DS/" or "(SS/", "SD", "DD", "HD" or "?D", " 40T) ", the size in kB.
std::string ImageLabel(std::int32_t sides, std::int32_t density, std::int32_t tracks,
                       std::int64_t expectedBytes);

// The sectors of an image file, read through the platform layer.
class ImageFileSectors final : public SectorSource {
 public:
  // Opens `path` for reading; Open() tells whether that worked, and the
  // system's last error says why not.
  explicit ImageFileSectors(const std::string& path);
  ~ImageFileSectors() override;
  ImageFileSectors(const ImageFileSectors&) = delete;
  ImageFileSectors& operator=(const ImageFileSectors&) = delete;

  bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
  // The file's length in bytes; -1 when it cannot be told.
  std::int64_t Length();
  // False too when the file ends inside the sector.
  bool ReadSector(std::uint32_t n, Sector& out) override;
  // The bytes of sector `n` the file holds, zeros after them; how many.
  DWORD ReadSectorPart(std::uint32_t n, Sector& out);

 private:
  HANDLE handle_;
};

}  // namespace sx::ti99
