// Every image layout over any file, as `sectorix convert` runs them: a file
// is read into a disk by one layout and written by another, and what a
// layout writes it reads back into a disk that it writes again unchanged.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "emulator/physical_formats.h"
#include "formats/catalog.h"
#include "formats/layouts.h"
#include "fuzz/fuzz_support.h"
#include "platform/device_io.h"
#include "tests/support/files.h"

using namespace sx;
using fuzz::Check;

namespace {

class File {
 public:
  File(const std::filesystem::path& path, bool write)
      : h_(platform::Io().CreateFileA(path.string().c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                                      FILE_SHARE_READ, write ? CREATE_ALWAYS : OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL)) {
    Check(h_ != INVALID_HANDLE_VALUE, "a scratch file opens");
  }
  ~File() { platform::Io().CloseHandle(h_); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

struct Disk {
  DISK_GEOMETRY geometry{};
  std::uint32_t bytesPerTrack = 0;
  std::uint32_t tracks = 0;
  std::vector<std::uint8_t> bytes;

  std::uint8_t* Track(std::uint32_t t) { return bytes.data() + std::size_t{t} * bytesPerTrack; }
};

// Calls `f` with each disk track in the order `type` keeps them in a file,
// as sectorix convert moves them, until `f` returns false.
template <class F>
void ForEachFileTrack(formats::LayoutType type, const Disk& disk, F f) {
  const std::uint32_t fileTracks = formats::FileTrackCount(type, disk.tracks);
  for (std::uint32_t n = 0; n < fileTracks; ++n) {
    const std::uint32_t t = formats::DiskTrackFor(type, n, disk.tracks);
    if (t < disk.tracks && !f(t)) return;
  }
}

// The file's tracks into `disk`, until the file ends.
void ReadLayout(const std::filesystem::path& path, formats::LayoutType type, Disk& disk) {
  File in(path, false);
  ForEachFileTrack(type, disk, [&](std::uint32_t t) {
    const auto r = formats::LayoutReader(in.get(), disk.geometry, type, t, disk.Track(t), disk.bytesPerTrack);
    Check(r.ok, "reading a scratch file succeeds");
    Check(r.accounted <= disk.bytesPerTrack, "a layout reads no more than a track");
    return r.accounted == disk.bytesPerTrack;
  });
}

void WriteLayout(const std::filesystem::path& path, formats::LayoutType type, Disk& disk) {
  File out(path, true);
  ForEachFileTrack(type, disk, [&](std::uint32_t t) {
    const auto w = formats::LayoutWriter(out.get(), disk.geometry, type, t, 0, disk.Track(t), disk.bytesPerTrack);
    Check(w.ok && w.accounted == disk.bytesPerTrack, "a layout writes every track whole");
    return true;
  });
}

// Whole files compared in blocks: byte-wise stream reads would be most of
// the harness's time.
std::vector<std::uint8_t> Contents(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  Check(f != nullptr && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size(), "a scratch file reads");
  std::fclose(f);
  return bytes;
}

Disk EmptyDisk(const DISK_GEOMETRY& g) {
  Disk d;
  d.geometry = g;
  d.bytesPerTrack = formats::BytesPerTrack(g);
  d.tracks = formats::TrackCount(g);
  d.bytes.assign(std::size_t{d.bytesPerTrack} * d.tracks, 0);
  return d;
}

}  // namespace

// Input: format (2 bytes), cylinders (1), the two layout indexes (1 each),
// then the input file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in = fuzz::Bytes(data, size);
  const auto formats = emulator::PhysicalFormats();
  const emulator::PhysicalFormat& f = formats[fuzz::TakeNumber(in, 2) % formats.size()];
  DISK_GEOMETRY g{};
  g.MediaType = static_cast<MEDIA_TYPE>(f.id);
  g.Cylinders.QuadPart = 1 + fuzz::TakeNumber(in, 1) % f.cylinders;
  g.TracksPerCylinder = f.heads;
  g.SectorsPerTrack = f.sectors;
  g.BytesPerSector = f.BytesPerSector();
  const int group = formats::LayoutGroupFor(g);
  const formats::LayoutChoice from(group, fuzz::TakeNumber(in, 1));
  const formats::LayoutChoice to(group, fuzz::TakeNumber(in, 1));

  const auto& folder = fuzz::ScratchFolder();
  support::WriteFileBytes(folder / "in.img", in);
  Disk disk = EmptyDisk(g);
  ReadLayout(folder / "in.img", from.Type(), disk);
  WriteLayout(folder / "out.img", to.Type(), disk);

  Disk again = EmptyDisk(g);
  ReadLayout(folder / "out.img", to.Type(), again);
  WriteLayout(folder / "again.img", to.Type(), again);
  Check(Contents(folder / "again.img") == Contents(folder / "out.img"),
        "what a layout writes, it reads and writes again unchanged");
  return 0;
}
