// ImageDisk (.imd) files as bytes: what a PC floppy controller saw on every
// track of a disk, with data rate, FM or MFM, the sector IDs and the state of
// every data field. ParseImd keeps every byte of meaning a file holds, and
// SerializeImd writes it back; what a medium or a drive makes of it is the
// caller's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sx::imd {

// A file that is not ImageDisk, is cut short or holds an impossible value;
// or a medium that ImageDisk cannot express. The message names the file and,
// when reading, the byte offset where the fault lies.
class ImdError : public std::runtime_error {
 public:
  ImdError(const std::string& file, std::size_t offset, const std::string& what);
  ImdError(const std::string& file, const std::string& what);
  const std::string& File() const { return file_; }
  // Byte offset in the file; npos when the fault is not at a place in one.
  std::size_t Offset() const { return offset_; }

 private:
  std::string file_;
  std::size_t offset_;
};

// What a floppy can hold, with room to spare: larger values in a file are a
// stranger's trick to make the reader allocate without end, and are refused
// before anything is allocated for them. The same bounds hold when writing,
// so that no file is written that would not load again.
inline constexpr std::size_t kImdMaxSectorBytes = 16384;     // size code 7
inline constexpr std::size_t kImdMaxTrackBytes = 65536;      // five 500 kbit/s tracks
inline constexpr std::size_t kImdMaxMediumBytes = 4u << 20;  // twice an 84-cylinder HD disk
inline constexpr std::size_t kImdMaxFileBytes = 8u << 20;    // that, uncompressed, and a comment

// Sector data record types, as stored.
enum class ImdRecord : std::uint8_t {
  Unavailable = 0,
  Normal = 1,
  Compressed = 2,
  Deleted = 3,
  DeletedCompressed = 4,
  Error = 5,
  ErrorCompressed = 6,
  DeletedError = 7,
  DeletedErrorCompressed = 8,
};

bool ImdRecordHasData(ImdRecord r);
bool ImdRecordCompressed(ImdRecord r);
bool ImdRecordDeleted(ImdRecord r);
bool ImdRecordDataError(ImdRecord r);
// The record type for a data field with those properties.
ImdRecord ImdRecordFor(bool deleted, bool dataError, bool compressed);

struct ImdSector {
  std::uint8_t record = 1;    // R, from the numbering map
  std::uint8_t cylinder = 0;  // C: the cylinder map's, else the track's
  std::uint8_t head = 0;      // H: the head map's, else the track's
  std::uint16_t size = 512;   // bytes of the data field
  ImdRecord type = ImdRecord::Normal;
  // `size` bytes, compressed records expanded; empty when unavailable.
  std::vector<std::uint8_t> data;
};

// Track modes 0-5.
enum class ImdMode : std::uint8_t { FM500 = 0, FM300 = 1, FM250 = 2, MFM500 = 3, MFM300 = 4, MFM250 = 5 };
// The mode of a track read at a controller data-rate code (0 500, 1 300,
// 2 250 kbit/s: the mode's rate is the code) in MFM or FM.
std::uint8_t ImdModeOf(std::uint8_t rateCode, bool mfm);
inline std::uint8_t ImdModeRateCode(std::uint8_t mode) { return mode % 3; }
inline bool ImdModeMfm(std::uint8_t mode) { return mode >= 3; }

// The size code of a track whose sectors each carry their own size.
inline constexpr std::uint8_t kImdSizeTable = 0xFF;

struct ImdTrack {
  std::uint8_t mode = 5;
  std::uint8_t cylinder = 0;
  std::uint8_t head = 0;          // 0 or 1, without the map flags
  bool cylinderMap = false;       // head byte bit 0x80
  bool headMap = false;           // head byte bit 0x40
  std::uint8_t sizeCode = 2;      // 0-6, or 0xFF: a size per sector follows the maps
  std::vector<ImdSector> sectors;  // in the file's order, that is rotation order
};

struct ImdFile {
  std::string signature = "IMD 1.18: 01/01/2000 00:00:00";  // the first line, without CR LF
  std::string comment;                                      // up to the 0x1A, without it
  std::vector<ImdTrack> tracks;
};

// Parses the bytes of an .imd file; `name` is used in error messages. A file
// that claims more than the bounds above is refused where it does.
ImdFile ParseImd(std::span<const std::uint8_t> bytes, const std::string& name);
// The bytes of `file`, records written as their types say. Throws ImdError
// (naming `name`) for values the format cannot hold.
std::vector<std::uint8_t> SerializeImd(const ImdFile& file, const std::string& name = "image");

// The same bytes a piece at a time, for a file written as its tracks come:
// the signature and comment of `file` (its tracks are not looked at), then
// each track in turn, appended to `out`. Throws ImdError as SerializeImd
// does, the bounds on the whole medium's data counted across the tracks.
class ImdWriter {
 public:
  explicit ImdWriter(std::string name = "image");

  void Header(const ImdFile& file, std::vector<std::uint8_t>& out) const;
  void Track(const ImdTrack& track, std::vector<std::uint8_t>& out);

 private:
  std::string name_;
  std::size_t mediumBytes_ = 0;  // of sector data so far
};

// "IMD 1.18: dd/mm/yyyy hh:mm:ss" for the local time `when`.
std::string ImdSignature(std::time_t when);
// Its date and time alone: "dd/mm/yyyy hh:mm:ss".
std::string ImdDateText(std::time_t when);

// Data a compressed record can hold: one byte value throughout.
bool ImdCompressible(std::span<const std::uint8_t> data);
// Whether a file name ends in ".imd", in any case.
bool IsImdPath(std::string_view path);
// "cylinder 3 head 1", as error messages name a track.
std::string ImdPlace(unsigned cylinder, unsigned head);

}  // namespace sx::imd
