#include "kestre/core/image_mending.h"

#include <optional>

#include "driver/requests.h"
#include "kestre/core/ti99_names.h"
#include "ti99/geometry.h"
#include "ti99/sector.h"
#include "ti99/volume.h"
#include "platform/device_io.h"

namespace sx::kestre {
namespace {

using platform::Io;

// The system's text for the last error, without its line break.
std::string SystemReason() {
  std::string text = driver::SystemErrorString();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.empty() ? "The system gave no reason." : text;
}

MendOutcome Failed(std::string reason) { return {false, std::move(reason)}; }

// An existing file opened for reading and writing, others too may read and
// write it meanwhile; never created.
class ExistingFile {
 public:
  explicit ExistingFile(const std::string& path)
      : handle_(Io().CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL)) {}
  ~ExistingFile() {
    if (Open()) Io().CloseHandle(handle_);
  }
  ExistingFile(const ExistingFile&) = delete;
  ExistingFile& operator=(const ExistingFile&) = delete;

  bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }

  bool Seek(std::int64_t offset) {
    LONG high = static_cast<LONG>(offset >> 32);
    Io().SetLastError(0);
    const DWORD low = Io().SetFilePointer(handle_, static_cast<LONG>(offset & 0xFFFFFFFF), &high,
                                          FILE_BEGIN);
    return low != INVALID_SET_FILE_POINTER || Io().GetLastError() == 0;
  }

  // The first sector; nothing when the file is shorter (then the last error
  // is 0) or cannot be read.
  std::optional<Sector> Header() {
    Sector header;
    DWORD read = 0;
    if (!Seek(0) || !Io().ReadFile(handle_, header.data(), kSectorBytes, &read)) return std::nullopt;
    if (read != kSectorBytes) {
      Io().SetLastError(0);
      return std::nullopt;
    }
    return header;
  }

  bool WriteHeader(const Sector& header) {
    DWORD written = 0;
    return Seek(0) && Io().WriteFile(handle_, header.data(), kSectorBytes, &written) &&
           written == kSectorBytes;
  }

  // -1 when it cannot be told.
  std::int64_t Length() {
    LONG high = 0;
    Io().SetLastError(0);
    const DWORD low = Io().SetFilePointer(handle_, 0, &high, FILE_END);
    if (low == INVALID_SET_FILE_POINTER && Io().GetLastError() != 0) return -1;
    return static_cast<std::int64_t>((std::uint64_t{static_cast<DWORD>(high)} << 32) | low);
  }

  bool SetLength(std::int64_t length) { return Seek(length) && Io().SetEndOfFile(handle_); }

 private:
  HANDLE handle_;
};

// The header of an open file, or why there is none.
MendOutcome ReadHeader(ExistingFile& file, Sector& header) {
  std::optional<Sector> read = file.Header();
  if (!read) return Failed(Io().GetLastError() == 0 ? kTooShort : SystemReason());
  header = *read;
  return {true, {}};
}

// Whether the file is still what was listed: its length, and a header that
// asks for the same length in the same geometry.
MendOutcome CheckListed(ExistingFile& file, const Sector& header, const ListedImage& listed) {
  if (!HasDiskMark(header)) return Failed(kHeaderChanged);
  const std::int64_t total = BigEndian16(header, kTotalSectorsAt);
  if (total < 1 || total > kMaxTotalSectors) return Failed(kNoSectorCount);
  if (total * static_cast<std::int64_t>(kSectorBytes) != listed.rightLength ||
      GeometryKey(header[kTracksAt], header[kSidesAt], header[kSectorsPerTrackAt]) != listed.key)
    return Failed(kHeaderChanged);
  const std::int64_t length = file.Length();
  if (length < 0) return Failed(SystemReason());
  if (length != listed.length) return Failed(kLengthChanged);
  return {true, {}};
}

}  // namespace

MendOutcome SetFileLength(const std::string& path, const ListedImage& listed) {
  ExistingFile file(path);
  if (!file.Open()) return Failed(SystemReason());
  Sector header;
  if (MendOutcome read = ReadHeader(file, header); !read.done) return read;
  if (MendOutcome check = CheckListed(file, header, listed); !check.done) return check;
  if (!file.SetLength(listed.rightLength)) return Failed(SystemReason());
  return {true, {}};
}

MendOutcome RewriteGeometry(const std::string& path, const ListedImage& listed,
                            const HeaderGeometry& g) {
  ExistingFile file(path);
  if (!file.Open()) return Failed(SystemReason());
  Sector before;
  if (MendOutcome read = ReadHeader(file, before); !read.done) return read;
  if (MendOutcome check = CheckListed(file, before, listed); !check.done) return check;
  Sector after = before;
  after[kSectorsPerTrackAt] = g.sectorsPerTrack;
  after[kTracksAt] = g.tracks;
  after[kSidesAt] = g.sides;
  after[kDensityAt] = g.density;
  if (file.WriteHeader(after)) return {true, {}};
  MendOutcome failed = Failed(SystemReason());
  // A part of the new header may have reached the file.
  file.WriteHeader(before);
  return failed;
}

}  // namespace sx::kestre
