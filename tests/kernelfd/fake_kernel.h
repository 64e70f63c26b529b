// A kernel floppy driver for tests: one drive with a disk of plain sectors,
// answered the way the kernel and its controller answer. A read in the
// geometry last set finds its sectors only when that geometry's data rate,
// encoding, sector size, first sector number and stepping meet the disk's;
// otherwise, and on a bad sector, it fails with EIO.
#pragma once

#include <linux/fd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kernelfd/kernel.h"

namespace sx::kernelfd::test {

struct FakeDisk {
  unsigned rate = 0;  // the controller's code: 0 500, 1 300, 2 250, 3 1000 kbit/s
  bool fm = false;
  unsigned sizeCode = 2;
  unsigned firstSector = 1;
  unsigned sectors = 18;
  unsigned heads = 2;
  unsigned cylinders = 80;
  unsigned step = 1;  // head positions per cylinder it was written with
  std::vector<std::uint8_t> data;
  std::set<std::uint64_t> badSectors;  // indexes into the disk's sectors

  unsigned Bytes() const { return 128u << sizeCode; }
  std::uint64_t Size() const { return std::uint64_t{Bytes()} * sectors * heads * cylinders; }
};

class FakeKernel final : public Kernel {
 public:
  std::optional<FakeDisk> disk;  // none: the drive is empty
  bool writable = true;
  int cmos = 4;
  unsigned tracks = 83;
  int openError = 0;  // errno of every open
  bool moduleLoaded = true;
  int rawError = -EOPNOTSUPP;  // what FDRAWCMD answers
  std::optional<floppy_struct> geometry;
  std::vector<format_descr> formatted;
  std::vector<std::string> calls;
  int openFiles = 0;
  int lockHolder = -1;

  int Open(const std::string& path) override {
    calls.push_back("open " + path);
    if (openError != 0) return -openError;
    ++openFiles;
    return nextFd_++;
  }
  void Close(int fd) override {
    --openFiles;
    if (lockHolder == fd) lockHolder = -1;
  }
  int GetDriveParams(int, floppy_drive_params& out) override {
    out = {};
    out.cmos = cmos;
    out.tracks = static_cast<unsigned char>(tracks);
    return 0;
  }
  int PollDriveState(int, floppy_drive_struct& out) override {
    out = {};
    out.flags = disk ? FD_DISK_CHANGED : (FD_DISK_NEWCHANGE | FD_DISK_CHANGED);
    if (disk && writable) out.flags |= FD_DISK_WRITABLE;
    return 0;
  }
  int GetControllerState(int, floppy_fdc_state& out) override {
    out = {};
    return 0;
  }
  int GetGeometry(int, floppy_struct& out) override {
    if (!geometry) return -ENODEV;
    out = *geometry;
    return 0;
  }
  int SetGeometry(int, const floppy_struct& g) override {
    if (g.sect == 0 || g.head == 0 || g.track == 0 || g.track > (tracks >> (g.stretch & 1)))
      return -EINVAL;
    calls.push_back("FDSETPRM");
    geometry = g;
    return 0;
  }
  int Flush(int) override { return 0; }
  int FormatBegin(int) override {
    if (!disk) return -ENODEV;
    return writable ? 0 : -EROFS;
  }
  int FormatTrack(int, const format_descr& t) override {
    if (!geometry || openFiles != 1) return openFiles != 1 ? -EBUSY : -EINVAL;
    formatted.push_back(t);
    return 0;
  }
  int FormatEnd(int) override { return 0; }
  // READ ID with raw commands allowed: the next sector's ID under the
  // head on the track, or an abnormal end when the controller's setting
  // does not read the disk.
  int RawCommand(int, floppy_raw_cmd& c) override {
    if (rawError != 0) return rawError;
    if (c.cmd_count < 2 || (c.cmd[0] & 0x1F) != 0x0A) return -EINVAL;
    const unsigned head = (c.cmd[1] >> 2) & 1;
    const bool mfm = (c.cmd[0] & 0x40) != 0;
    c.reply_count = 7;
    std::memset(c.reply, 0, sizeof c.reply);
    const bool reads = disk && (c.rate & 3) == disk->rate && mfm != disk->fm &&
                       c.track >= 0 && static_cast<unsigned>(c.track) % disk->step == 0 &&
                       static_cast<unsigned>(c.track) / disk->step < disk->cylinders &&
                       head < disk->heads;
    if (!reads) {
      c.reply[0] = 0x40;
      return 0;
    }
    const unsigned r = rotation_++ % disk->sectors;
    c.reply[3] = static_cast<unsigned char>(c.track / disk->step);
    c.reply[4] = static_cast<unsigned char>(head);
    c.reply[5] = static_cast<unsigned char>(disk->firstSector + r);
    c.reply[6] = static_cast<unsigned char>(disk->sizeCode);
    return 0;
  }
  long Read(int, void* buffer, std::size_t size, std::uint64_t offset) override {
    return Move(static_cast<std::uint8_t*>(buffer), size, offset, false);
  }
  long Write(int, const void* buffer, std::size_t size, std::uint64_t offset) override {
    calls.push_back("write");
    if (disk && !writable) return -EIO;
    return Move(const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(buffer)), size, offset,
                true);
  }
  int Lock(int fd) override {
    if (lockHolder >= 0 && lockHolder != fd) return -EWOULDBLOCK;
    lockHolder = fd;
    return 0;
  }
  int Unlock(int fd) override {
    if (lockHolder == fd) lockHolder = -1;
    return 0;
  }
  bool Exists(const std::string& path) override {
    return path == "/sys/module/floppy" && moduleLoaded;
  }

 private:
  // Each 512-byte block of the request, as the kernel addresses it in the
  // geometry set: cylinder, head, then blocks along the track.
  long Move(std::uint8_t* buffer, std::size_t size, std::uint64_t offset, bool writing) {
    if (!geometry || size % 512 != 0 || offset % 512 != 0) return -EINVAL;
    const floppy_struct& g = *geometry;
    if (offset >= std::uint64_t{g.size} * 512) return 0;
    if (!disk) return -EIO;
    FakeDisk& d = *disk;
    const unsigned n = FD_SIZECODE(&g);
    const unsigned base = FD_SECTBASE(&g);
    const unsigned step = (g.stretch & FD_STRETCH) ? 2 : 1;
    if ((g.rate & 3) != d.rate || ((g.rate & 0x80) != 0) != d.fm || n != d.sizeCode ||
        base != d.firstSector || step != d.step)
      return -EIO;
    for (std::size_t done = 0; done < size; done += 512) {
      const std::uint64_t block = (offset + done) / 512;
      const std::uint64_t cylinder = block / (g.sect * g.head);
      const unsigned head = static_cast<unsigned>(block / g.sect % g.head);
      const std::uint64_t along = (block % g.sect) * 512;
      if (cylinder >= d.cylinders || head >= d.heads) return -EIO;
      for (std::uint64_t b = along; b < along + 512; b += d.Bytes()) {
        const std::uint64_t r = b / d.Bytes();
        if (r >= d.sectors) return -EIO;
        const std::uint64_t index = (cylinder * d.heads + head) * d.sectors + r;
        if (d.badSectors.count(index)) return -EIO;
      }
      const std::uint64_t at = ((cylinder * d.heads + head) * d.sectors) * d.Bytes() + along;
      if (writing) {
        std::memcpy(d.data.data() + at, buffer + done, 512);
      } else {
        std::memcpy(buffer + done, d.data.data() + at, 512);
      }
    }
    return static_cast<long>(size);
  }

  int nextFd_ = 10;
  unsigned rotation_ = 0;
};

}  // namespace sx::kernelfd::test
