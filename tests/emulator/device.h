// A handle on an emulated drive through the platform layer, with the
// requests the tests send spelled out once.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "emulator/requests.h"
#include "platform/device_io.h"

namespace sx::emulator::test {

// Owns one handle on an emulated drive: the constructor opens it through the platform layer, the
// request methods lay out their arguments as the bytes a control request, read or write takes, and
// the destructor closes it. Control requests all go through the full form of Ioctl, which clears
// the last error, sends, and leaves the outcome in `error`; reads and writes seek first and then
// do the same. A later request overwrites `error`, so look at it before sending the next. Copying
// is deleted because two owners would close the same handle.
class Device {
 public:
  // Shared with every other handle unless told otherwise, so that a test
  // may hold several.
  explicit Device(char drive = 'A', DWORD access = 0, DWORD flags = FILE_FLAG_SEQUENTIAL_SCAN,
                  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE) {
    const std::string path = std::string("\\\\.\\") + drive + ":";
    h_ = platform::Io().CreateFileA(path.c_str(), access, share, OPEN_EXISTING, flags);
    // A failed open does not stop the test here: Open() then gives false and OpenError() keeps the
    // code, apart from `error`.
    openError_ = h_ == INVALID_HANDLE_VALUE ? platform::Io().GetLastError() : 0;
  }
  ~Device() { Close(); }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  bool Open() const { return h_ != INVALID_HANDLE_VALUE; }
  DWORD OpenError() const { return openError_; }
  HANDLE Handle() const { return h_; }
  // What the close gave; `error` is the last error after a failed one.
  bool Close() {
    bool ok = true;
    if (Open()) {
      ok = platform::Io().CloseHandle(h_) != 0;
      error = ok ? 0 : platform::Io().GetLastError();
    }
    // Forgotten even after a failed close, so that a second Close, or the destructor, sends
    // nothing more and gives true.
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

  // One request; `error` is the last error after it (0 on success).
  bool Ioctl(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
             DWORD* returned = nullptr) {
    DWORD r = 0;
    // Cleared first so that a failure which sets no code shows as 0 and not as the code of some
    // earlier call.
    platform::Io().SetLastError(0);
    const bool ok = platform::Io().DeviceIoControl(h_, code, in, inSize, out, outSize, &r) != 0;
    error = ok ? 0 : platform::Io().GetLastError();
    if (returned) *returned = r;
    return ok;
  }
  bool Ioctl(DWORD code) { return Ioctl(code, nullptr, 0, nullptr, 0); }
  bool Ioctl32(DWORD code, std::uint32_t value) { return Ioctl(code, &value, 4, nullptr, 0); }

  bool BeginExtended(std::uint32_t tag = 0x4B455354) {
    return Ioctl32(kIoctlBeginExtendedAccess, tag);
  }
  bool EndExtended() { return Ioctl(kIoctlEndExtendedAccess); }
  // Both requests, the second sent whatever the first gave.
  bool SelectFormat(std::uint32_t id) {
    Ioctl32(kIoctlSelectFormat, id);
    // The result and `error` are those of this second request; what the first one gave is lost.
    return Ioctl(kIoctlApplySelectedFormat);
  }
  bool ReleaseFormat() { return Ioctl(kIoctlReleaseFormat); }

  bool Geometry(DISK_GEOMETRY& g) {
    std::memset(&g, 0, sizeof g);
    return Ioctl(IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof g);
  }
  // The media-types reply; empty on failure.
  std::vector<DISK_GEOMETRY> MediaTypes(DWORD room = 256) {
    std::vector<DISK_GEOMETRY> g(room);
    DWORD ret = 0;
    if (!Ioctl(IOCTL_STORAGE_GET_MEDIA_TYPES, nullptr, 0, g.data(),
               static_cast<DWORD>(room * sizeof(DISK_GEOMETRY)), &ret))
      return {};
    // The byte count of the reply tells how many entries came: at 24 bytes each, 48 bytes make 2.
    g.resize(ret / sizeof(DISK_GEOMETRY));
    return g;
  }
  std::vector<std::uint32_t> MediaTypeIds(DWORD room = 256) {
    std::vector<std::uint32_t> ids;
    for (const auto& g : MediaTypes(room)) ids.push_back(g.MediaType);
    return ids;
  }

  bool FormatTracks(std::uint32_t mediaType, DWORD c0, DWORD c1, DWORD h0, DWORD h1) {
    FORMAT_PARAMETERS p{static_cast<MEDIA_TYPE>(mediaType), c0, c1, h0, h1};
    return Ioctl(IOCTL_DISK_FORMAT_TRACKS, &p, sizeof p, nullptr, 0);
  }
  bool FormatTrackEx(std::uint32_t mediaType, DWORD c, DWORD h, std::uint16_t gap,
                     const std::vector<std::uint16_t>& numbers) {
    // The parameters take bytes 0 to 19, the gap 20 and 21, the count 22 and 23, and the numbers
    // follow from 24. Two zero bytes stay over at the end: 18 numbers make 62 bytes, of which 60
    // are filled.
    std::vector<std::uint8_t> in(26 + 2 * numbers.size(), 0);
    FORMAT_PARAMETERS p{static_cast<MEDIA_TYPE>(mediaType), c, c, h, h};
    std::memcpy(in.data(), &p, sizeof p);
    const auto count = static_cast<std::uint16_t>(numbers.size());
    std::memcpy(in.data() + 20, &gap, 2);
    std::memcpy(in.data() + 22, &count, 2);
    std::memcpy(in.data() + 24, numbers.data(), 2 * numbers.size());
    return Ioctl(IOCTL_DISK_FORMAT_TRACKS_EX, in.data(), static_cast<DWORD>(in.size()), nullptr, 0);
  }

  struct Id {
    std::uint8_t c, h, r, n;
    bool operator==(const Id&) const = default;
  };
  // The IDs of a track; empty with `error` set on failure.
  std::vector<Id> SectorIds(std::uint8_t cylinder, std::uint8_t head, DWORD room = 37) {
    std::uint8_t in[2] = {cylinder, head};
    std::vector<std::uint8_t> out(room * kSectorIdSize);
    DWORD ret = 0;
    std::vector<Id> ids;
    if (!Ioctl(kIoctlReadSectorIds, in, 2, out.data(), static_cast<DWORD>(out.size()), &ret))
      return ids;
    for (DWORD k = 0; k < ret / kSectorIdSize; ++k) {
      // Bytes 4 to 7 of a record hold the ID; the four before them are passed over.
      const std::uint8_t* r = &out[k * kSectorIdSize];
      ids.push_back(Id{r[4], r[5], r[6], r[7]});
    }
    return ids;
  }

  MediaConstants GetConstants() {
    std::uint8_t b[kMediaConstantsSize] = {};
    // The result is dropped: after a failure the zeroed buffer may be what gets decoded, so check
    // `error` before using the constants.
    Ioctl(kIoctlGetMediaConstants, nullptr, 0, b, sizeof b);
    return MediaConstants::Decode(b);
  }
  bool SetConstants(const MediaConstants& c) {
    const auto b = c.Encode();
    return Ioctl(kIoctlSetMediaConstants, b.data(), static_cast<DWORD>(b.size()), nullptr, 0);
  }

  bool Seek(std::uint64_t offset) {
    LONG high = static_cast<LONG>(offset >> 32);
    platform::Io().SetLastError(0);
    const DWORD r = platform::Io().SetFilePointer(h_, static_cast<LONG>(offset & 0xFFFFFFFFu), &high,
                                                  FILE_BEGIN);
    // INVALID_SET_FILE_POINTER is also the low half of a real position such as 0xFFFFFFFF. A last
    // error other than 0 is what marks a failure, which is why it is cleared before the call.
    return !(r == INVALID_SET_FILE_POINTER && platform::Io().GetLastError() != 0);
  }
  // Reads `size` bytes at `offset`; `done` gets the count moved.
  bool ReadAt(std::uint64_t offset, std::vector<std::uint8_t>& buffer, DWORD size, DWORD& done) {
    // Sized and filled before the read, so bytes the read did not reach show as 0xAA. After a
    // failed seek `done` and `error` keep their old values.
    buffer.assign(size, 0xAA);
    if (!Seek(offset)) return false;
    platform::Io().SetLastError(0);
    const bool ok = platform::Io().ReadFile(h_, buffer.data(), size, &done) != 0;
    error = ok ? 0 : platform::Io().GetLastError();
    return ok;
  }
  bool WriteAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes, DWORD& done) {
    return WriteFrom(offset, bytes.data(), static_cast<DWORD>(bytes.size()), done);
  }
  // The same at a buffer of the caller's, for where it lies in memory.
  bool ReadInto(std::uint64_t offset, std::uint8_t* buffer, DWORD size, DWORD& done) {
    if (!Seek(offset)) return false;
    platform::Io().SetLastError(0);
    // Nothing is filled or sized here: the caller's buffer must have room for `size` bytes.
    const bool ok = platform::Io().ReadFile(h_, buffer, size, &done) != 0;
    error = ok ? 0 : platform::Io().GetLastError();
    return ok;
  }
  bool WriteFrom(std::uint64_t offset, const std::uint8_t* bytes, DWORD size, DWORD& done) {
    if (!Seek(offset)) return false;
    platform::Io().SetLastError(0);
    const bool ok = platform::Io().WriteFile(h_, bytes, size, &done) != 0;
    error = ok ? 0 : platform::Io().GetLastError();
    return ok;
  }

  DWORD error = 0;

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
  DWORD openError_ = 0;
};

// The constructor's default access is 0, which asks for neither reading nor writing; tests that
// move sectors pass one of these.
inline constexpr DWORD kRead = GENERIC_READ;
inline constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

}  // namespace sx::emulator::test
