// A small drive for the driver tests: a device provider behind the host
// backend that holds one medium in memory, keeps the driver's switches and
// fails what a test asks it to. The fixture records every call on it with
// the tests' recording device.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/device_io.h"
#include "platform/host_io.h"
#include "platform/scoped_io.h"
#include "tests/support/recording_io.h"

namespace sx::testing {

// The files that Open hands out refer back to this object and keep no state themselves. Handles
// therefore share one set of switches and one medium, which a test can set and inspect directly.
// The drive has to outlive its open files.
class FakeDrive : public platform::DeviceProvider {
 public:
  // Driver.
  bool driverInstalled = true;
  std::uint8_t versionBytes[4] = {0x03, 0x00, 0x02, 0x02};  // little-endian 0x02020003
  // Code 4 is the one that the BIOS type names list as 3.5-inch 1.44 MB.
  std::uint8_t biosType = 4;
  // The controller kind is this reply plus one, so 0 reads as kind 1, Standard.
  std::uint8_t controllerReply = 0;
  // Requests that fail whatever they are; last error as given.
  std::set<DWORD> failing;
  // One error shared by all the codes in the set above.
  DWORD failError = ERROR_INVALID_FUNCTION;
  // Replaces the answer to one request: return success, fill out/returned.
  std::function<bool(DWORD code, const std::uint8_t* in, DWORD inSize, std::uint8_t* out,
                     DWORD outSize, DWORD& returned, DWORD& error)>
      answer;

  // Medium.
  DISK_GEOMETRY geometry{};
  // The medium as one flat image, addressed by byte offset. SetMedium sizes it from the geometry.
  std::vector<std::uint8_t> data;
  // Counted from 0 over the whole medium, as byte offset divided by bytes per sector.
  std::set<std::uint32_t> badSectors;  // absolute sector indexes that fail to read
  bool scribbleOnFailure = false;      // a failed read leaves 0xA5 in the buffer
  bool present = true;
  // Opens with access 0 still succeed, so driver requests work while the data cannot be reached.
  bool failDataOpen = false;          // opens with access rights fail
  DWORD formatError = ERROR_SUCCESS;   // format requests fail with this when set
  UINT driveType = DRIVE_REMOVABLE;

  // Driver state.
  bool extendedAccess = false;
  bool deduction = false;
  bool customMode = false;
  bool formatTimeSwitch = true;
  bool slowStep = false;
  // Choosing a format takes two steps: the first request stores it here, and the second moves it
  // to selectedFormat and empties this again.
  std::optional<std::uint32_t> pendingFormat;
  std::optional<std::uint32_t> selectedFormat;
  bool locked = false;
  bool dismounted = false;
  // Raised by Open and lowered when the file object is destroyed, so 0 at the end of a test means
  // no handle was leaked.
  int openHandles = 0;

  std::vector<std::string> driveTypeRoots;
  // The raw input of each format request, kept even when formatError makes the request fail.
  std::vector<std::vector<std::uint8_t>> formatRecords;

  void SetMedium(std::uint32_t cylinders, std::uint32_t heads, std::uint32_t sectors,
                 std::uint32_t bytesPerSector, std::uint32_t mediaType = 2) {
    geometry = {};
    geometry.Cylinders.QuadPart = cylinders;
    geometry.MediaType = static_cast<MEDIA_TYPE>(mediaType);
    geometry.TracksPerCylinder = heads;
    geometry.SectorsPerTrack = sectors;
    geometry.BytesPerSector = bytesPerSector;
    // Widening the first factor makes the whole product 64-bit on a 64-bit build, instead of
    // wrapping at 32 bits.
    data.assign(std::size_t{cylinders} * heads * sectors * bytesPerSector, 0);
    // The i / 512 term tells neighbouring blocks apart. 7 * 512 is a multiple of 256, so without
    // it every 512-byte block would be the same; with it byte 0 is 0 and byte 512 is (3584 + 1) &
    // 0xFF = 1. A sector read from the wrong place next door is thus noticed.
    for (std::size_t i = 0; i < data.size(); ++i)
      data[i] = static_cast<std::uint8_t>((i * 7 + i / 512) & 0xFF);
  }

  std::unique_ptr<platform::DeviceFile> Open(std::string_view path, DWORD access, DWORD, DWORD,
                                             DWORD, DWORD& error) override {
    // An absent drive gives file-not-found. With the drive present, a refused data open and any
    // path other than A: both give access-denied.
    if (!present || (failDataOpen && access != 0) || path != "\\\\.\\A:") {
      error = present ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    ++openHandles;
    return std::make_unique<File>(*this);
  }
  UINT DriveType(std::string_view root) override {
    driveTypeRoots.emplace_back(root);
    // The conditional applies to the whole && expression: a present drive with the exact root
    // gives driveType, anything else gives no root.
    return present && root == "\\\\.\\A:\\" ? driveType : DRIVE_NO_ROOT_DIR;
  }
  // Bit 0 of the mask stands for drive A:.
  DWORD LogicalDrives() override { return present ? 1 : 0; }

 private:
  class File final : public platform::DeviceFile {
   public:
    explicit File(FakeDrive& drive) : d_(drive) {}
    ~File() override { --d_.openHandles; }
    bool Read(std::uint64_t offset, void* buffer, DWORD size, DWORD& done, DWORD& error) override {
      done = 0;
      // Clamps the request to the medium. A read across the end is shortened, and one that starts
      // past the end succeeds with 0 bytes.
      const std::uint64_t end = std::min<std::uint64_t>(offset + size, d_.data.size());
      // Falls back to 512 while no geometry is set, which keeps the division below from dividing
      // by zero.
      const DWORD bps = d_.geometry.BytesPerSector ? d_.geometry.BytesPerSector : 512;
      // Visits each sector the request touches, even in part. With 512-byte sectors, offset 1000
      // and size 100, it checks sectors 1 and 2. One bad sector fails the whole read, with done
      // left at 0.
      for (std::uint64_t s = offset / bps; offset < end && s * bps < end; ++s) {
        if (d_.badSectors.count(static_cast<std::uint32_t>(s))) {
          if (d_.scribbleOnFailure) std::memset(buffer, 0xA5, size);
          error = ERROR_CRC;
          return false;
        }
      }
      if (offset < end) {
        done = static_cast<DWORD>(end - offset);
        std::memcpy(buffer, d_.data.data() + offset, done);
      }
      return true;
    }
    bool Write(std::uint64_t offset, const void* buffer, DWORD size, DWORD& done,
               DWORD&) override {
      // Shortened at the end of the medium like a read. Bad sectors affect reads alone.
      const std::uint64_t end = std::min<std::uint64_t>(offset + size, d_.data.size());
      done = offset < end ? static_cast<DWORD>(end - offset) : 0;
      if (done) std::memcpy(d_.data.data() + offset, buffer, done);
      return true;
    }
    bool Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                 DWORD& returned, DWORD& error) override {
      return Answer(code, static_cast<const std::uint8_t*>(in), inSize,
                    static_cast<std::uint8_t*>(out), outSize, returned, error);
    }

   private:
    bool Answer(DWORD code, const std::uint8_t* in, DWORD inSize, std::uint8_t* out,
                DWORD outSize, DWORD& returned, DWORD& error) {
      returned = 0;
      // The order of the checks decides who answers: a code in failing is refused first, then the
      // test's own answer gets its turn, and the built-in replies come last.
      if (d_.failing.count(code)) {
        error = d_.failError;
        return false;
      }
      // False from the hook does not fail the request; it passes it on to the built-in replies
      // below.
      if (d_.answer && d_.answer(code, in, inSize, out, outSize, returned, error)) return true;
      // Refuses a buffer that is too small without writing to it, and sets returned only on
      // success.
      auto reply = [&](const void* bytes, DWORD size) {
        if (outSize < size) {
          error = ERROR_INSUFFICIENT_BUFFER;
          return false;
        }
        std::memcpy(out, bytes, size);
        returned = size;
        return true;
      };
      auto flag = [&](bool& state) {
        if (inSize < 1) {
          error = ERROR_INVALID_PARAMETER;
          return false;
        }
        // Taken before the assignment, because the reply is the previous setting and not the new
        // one.
        const std::uint8_t previous = state ? 1 : 0;
        state = in[0] != 0;
        return reply(&previous, 1);
      };
      switch (code) {
        case IOCTL_STORAGE_LOAD_MEDIA:
        case IOCTL_STORAGE_CHECK_VERIFY: return true;
        case IOCTL_DISK_GET_DRIVE_GEOMETRY:
        case IOCTL_CDROM_GET_DRIVE_GEOMETRY:
          // Zero cylinders stands for an empty drive, which is the state until SetMedium is
          // called.
          if (d_.geometry.Cylinders.QuadPart == 0) {
            error = ERROR_NOT_READY;
            return false;
          }
          return reply(&d_.geometry, sizeof d_.geometry);
        case FSCTL_LOCK_VOLUME: d_.locked = true; return true;
        case FSCTL_UNLOCK_VOLUME: d_.locked = false; return true;
        case FSCTL_DISMOUNT_VOLUME: d_.dismounted = true; return true;
        case IOCTL_DISK_FORMAT_TRACKS:
        case IOCTL_DISK_FORMAT_TRACKS_EX:
          d_.formatRecords.emplace_back(in, in + inSize);
          if (d_.formatError != ERROR_SUCCESS) {
            error = d_.formatError;
            return false;
          }
          return true;
        default: break;
      }
      // The requests above belong to the system and work without the driver. From here on the
      // codes are the driver's own, and without it they fail as unknown functions.
      if (!d_.driverInstalled) {
        error = ERROR_INVALID_FUNCTION;
        return false;
      }
      switch (code) {
        case 0x00073C00: return reply(d_.versionBytes, 4);
        case 0x00073C04: return reply(&d_.biosType, 1);
        case 0x00073800: return reply(&d_.controllerReply, 1);
        case 0x00073808: return flag(d_.deduction);
        case 0x0007380C: return flag(d_.customMode);
        case 0x00073C40: d_.extendedAccess = true; return true;
        case 0x00073C44: d_.extendedAccess = false; return true;
        case 0x00073D40:
          if (inSize != 4) {
            error = ERROR_INVALID_PARAMETER;
            return false;
          }
          // Assembled with the lowest byte first: 40 14 10 0F becomes 0x0F101440.
          d_.pendingFormat = std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 |
                             std::uint32_t{in[2]} << 16 | std::uint32_t{in[3]} << 24;
          return true;
        case 0x00073D48:
          // Applying needs a stored format, and using it up means that a second apply without a
          // new selection fails.
          if (!d_.pendingFormat) {
            error = ERROR_INVALID_PARAMETER;
            return false;
          }
          d_.selectedFormat = d_.pendingFormat;
          d_.pendingFormat.reset();
          return true;
        case 0x00073D4C: d_.selectedFormat.reset(); return true;
        case 0x00073D50: return flag(d_.formatTimeSwitch);
        case 0x00073D54: d_.slowStep = true; return true;
        case 0x00073D58: d_.slowStep = false; return true;
        case 0x00073948: return true;
        // Reading sector identifiers and the media constants requests end up here, so a test that
        // needs them to succeed supplies its own answer.
        default: error = ERROR_INVALID_FUNCTION; return false;
      }
    }

    FakeDrive& d_;
  };
};

// A host backend of its own with the fake drive as its device provider,
// and what is done on the drive recorded, installed for the test's lifetime.
struct FakeDriveFixtureBase {
  // Order matters here. The recorder wraps io, useIo installs the recorder, and useDrive points at
  // the drive; destruction runs the other way, so the drive goes last, after everything that
  // refers to it.
  FakeDrive drive;
  platform::HostIo io;
  support::RecordingIo recorder{io, support::RecordingIo::Scope::Devices};
  platform::ScopedIo useIo{recorder};
  platform::ScopedDeviceProvider useDrive{&drive};
};

}  // namespace sx::testing
