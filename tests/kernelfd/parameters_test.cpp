// Formats of the driver's table as the kernel floppy driver's geometry: held
// against the entries of fdutils' mediaprm for the same disks, checked for
// every format and drive kind, and refused where the kernel cannot express
// a format.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "emulator/physical_formats.h"
#include "kernelfd/parameters.h"

namespace sx::kernelfd {
namespace {

using emulator::DriveKind;
using emulator::PhysicalFormat;

// What setfdprm makes of an entry of mediaprm (fdutils' mediaprm(5)): SS or
// DS; SD and DD at 250 kbit/s (300 in a 360 rpm drive) on 40 tracks of a
// 5.25" disk, 80 of a 3.5" one; QD the same rate on 80 tracks; HD 500 kbit/s
// and ED 1 Mbit/s on 80; dtr=, cyl=, ssize=, fm= and zero-based as given; a
// 40-track disk in an 80-track 5.25" drive double-stepped.
floppy_struct FromMediaprm(const std::string& description, DriveKind kind) {
  const bool fiveInch = kind == DriveKind::k525HD || kind == DriveKind::k525DD40;
  unsigned heads = 1, sect = 0, cyl = 0, ssize = 512, rate = 2, fm = 0, base = 1;
  bool cylGiven = false;
  std::string density;
  std::istringstream words(description);
  for (std::string w; words >> w;) {
    if (w == "SS") heads = 1;
    else if (w == "DS") heads = 2;
    else if (w == "SD" || w == "DD" || w == "QD" || w == "HD" || w == "ED") density = w;
    else if (w.rfind("sect=", 0) == 0) sect = std::stoul(w.substr(5));
    else if (w.rfind("cyl=", 0) == 0) cyl = std::stoul(w.substr(4)), cylGiven = true;
    else if (w == "ssize=128") ssize = 128;
    else if (w == "ssize=256") ssize = 256;
    else if (w == "ssize=1KB") ssize = 1024;
    else if (w.rfind("dtr=", 0) == 0) rate = std::stoul(w.substr(4)) + 100;
    else if (w == "fm=1") fm = 0x80;
    else if (w == "zero-based") base = 0;
  }
  const bool dtrGiven = rate >= 100;
  if (dtrGiven) {
    rate -= 100;
  } else if (density == "HD") {
    rate = 0;
  } else if (density == "ED") {
    rate = 3;
  } else {
    rate = kind == DriveKind::k525HD ? 1 : 2;
  }
  if (!cylGiven) cyl = (density == "SD" || density == "DD") && fiveInch ? 40 : 80;
  unsigned sizeCode = 0;
  while ((128u << sizeCode) < ssize) ++sizeCode;
  floppy_struct g{};
  g.sect = sect * ssize / 512;
  g.head = heads;
  g.track = cyl;
  g.size = g.sect * g.head * g.track;
  g.stretch = (kind == DriveKind::k525HD && cyl <= 42 ? FD_STRETCH : 0u) |
              static_cast<unsigned>(FD_MKSECTBASE(base));
  g.rate = static_cast<unsigned char>(rate | (((sizeCode + 6) % 8) << 3) | fm);
  return g;
}

struct MediaprmCase {
  std::uint32_t id;
  DriveKind kind;
  const char* entry;  // the entry's name and line, as Debian's fdutils 5.6 has them
};

// clang-format off
constexpr MediaprmCase kMediaprm[] = {
  {6,          DriveKind::k525DD40, "\"360/360\": DS DD sect=9"},
  {6,          DriveKind::k525HD,   "\"360/1200\": DS DD sect=9"},
  {16,         DriveKind::k525HD,   "\"720/1200\": DS QD sect=9"},
  {1,          DriveKind::k525HD,   "\"1200/1200\": DS HD sect=15"},
  {5,          DriveKind::k35DD,    "\"720/720\": DS DD sect=9"},
  {2,          DriveKind::k35HD,    "\"1440/1440\": DS HD sect=18"},
  {0x0F100800, DriveKind::k35DD,    "\"800/720\": DS DD sect=10"},
  {0x0F10AE20, DriveKind::k35HD,    "\"820/1440\": DS DD sect=10 cyl=82"},
  {0x0F101476, DriveKind::k35HD,    "\"1476/1200\": DS HD sect=18 cyl=82"},
  {0x0F101494, DriveKind::k35HD,    "\"1494/1200\": DS HD sect=18 cyl=83"},
  {0x0F101722, DriveKind::k35HD,    "\"1722/1440\": DS HD sect=21 cyl=82"},
  {0x0F101743, DriveKind::k35HD,    "\"1743/1440\": DS HD sect=21 cyl=83"},
  {0x0F101232, DriveKind::k35HD,    "\"SOR1232\": DS HD sect=8 cyl=77 ssize=1KB"},
  {0x0F10D5B0, DriveKind::k525HD,   "\"DEC400\": SS QD sect=10"},
  {0x0F100B11, DriveKind::k525HD,   "\"OSB100\": SS SD sect=10 dtr=1 fm=1 ssize=256"},
  {0x0F100B12, DriveKind::k525DD40, "\"OSB200\": SS DD sect=5 ssize=1KB"},
  {0x0F100B44, DriveKind::k525DD40, "\"OSB400\": DS DD sect=5 ssize=1KB"},
  {0x0F102D5C, DriveKind::k525DD40, "\"ZEN320\": DS DD sect=8"},
  {0x0F10C0C2, DriveKind::k525DD40, "\"COCO1\": SS DD sect=18 cyl=35 ssize=256"},
};
// clang-format on

TEST(KernelGeometry, MatchesWhatFdutilsSetsForTheSameDisk) {
  for (const MediaprmCase& c : kMediaprm) {
    const PhysicalFormat* f = emulator::FindPhysicalFormat(c.id);
    ASSERT_NE(f, nullptr) << c.entry;
    DWORD refusal = 0;
    const auto g = KernelGeometry(*f, c.kind, refusal);
    ASSERT_TRUE(g) << c.entry << ": refused with " << refusal;
    const std::string entry(c.entry);
    const floppy_struct want = FromMediaprm(entry.substr(entry.find(':') + 1), c.kind);
    EXPECT_EQ(g->size, want.size) << c.entry;
    EXPECT_EQ(g->sect, want.sect) << c.entry;
    EXPECT_EQ(g->head, want.head) << c.entry;
    EXPECT_EQ(g->track, want.track) << c.entry;
    EXPECT_EQ(g->stretch, want.stretch) << c.entry;
    EXPECT_EQ(g->rate, want.rate) << c.entry;
  }
}

// The TI-99/4A formats have no entry there: their geometry as the kernel
// reads it, and the single-density ones, whose tracks of nine 256-byte
// sectors are no whole number of the kernel's blocks, refused.
TEST(KernelGeometry, TiFormats) {
  struct Case {
    std::uint32_t id;
    DriveKind kind;
    unsigned sect, head, track, stretch, rate;
  };
  constexpr Case kCases[] = {
      {0x0F109944, DriveKind::k525DD40, 9, 1, 40, FD_ZEROBASED, 0x3A},
      {0x0F109946, DriveKind::k525DD40, 9, 2, 40, FD_ZEROBASED, 0x3A},
      {0x0F109947, DriveKind::k525HD, 9, 2, 40, FD_ZEROBASED | FD_STRETCH, 0x39},
      {0x0F109954, DriveKind::k525DD40, 8, 2, 40, FD_ZEROBASED, 0x3A},
      {0x0F10995F, DriveKind::k35HD, 9, 2, 80, FD_ZEROBASED, 0x3A},
      {0x0F109951, DriveKind::k35HD, 18, 2, 80, FD_ZEROBASED, 0x38},
  };
  for (const Case& c : kCases) {
    DWORD refusal = 0;
    const auto g = KernelGeometry(*emulator::FindPhysicalFormat(c.id), c.kind, refusal);
    ASSERT_TRUE(g) << std::hex << c.id;
    EXPECT_EQ(g->sect, c.sect) << std::hex << c.id;
    EXPECT_EQ(g->head, c.head) << std::hex << c.id;
    EXPECT_EQ(g->track, c.track) << std::hex << c.id;
    EXPECT_EQ(g->stretch, c.stretch) << std::hex << c.id;
    EXPECT_EQ(g->rate, c.rate) << std::hex << c.id;
  }
}

TEST(KernelGeometry, RefusesWhatTheKernelCannotExpressWithItsReason) {
  struct Case {
    std::uint32_t id;
    DWORD refusal;
    const char* why;
  };
  constexpr Case kCases[] = {
      {0x0F109940, ERROR_SX_KERNEL_TRACK_SIZE, "TI-99/4A SS/SD: 9 x 256 bytes"},
      {0x0F10994D, ERROR_SX_KERNEL_TRACK_SIZE, "TI-99/4A DS/SD 80 tracks"},
      // fdutils' own GEN250 keeps 24 of the 26 sectors of this disk for this reason.
      {22, ERROR_SX_KERNEL_TRACK_SIZE, "IBM 3740: 26 x 128 bytes"},
      {0x0F10AE89, ERROR_SX_KERNEL_TRACK_SIZE, "Atari 810: 18 x 128 bytes"},
      {0x0F10F1E2, ERROR_SX_KERNEL_TRACK_LAYOUT, "FLEX: a single-density track 0"},
      {0x0F10E514, ERROR_SX_KERNEL_TRACK_LAYOUT, "Mirage: a last sector of 512 bytes"},
      // fdutils' swapsides puts the IDs' side 1 first, not the disk's side 0.
      {0x0F10C158, ERROR_SX_KERNEL_TRACK_LAYOUT, "CBM 1581: head numbers swapped"},
      {0x0F10BE41, ERROR_SX_KERNEL_TRACK_LAYOUT, "TR-DOS: head 0 in both sides' IDs"},
      {0x0F10A55D, ERROR_SX_KERNEL_TRACK_LAYOUT, "CPC: another numbering on side 1"},
  };
  for (const Case& c : kCases) {
    DWORD refusal = 0;
    EXPECT_FALSE(KernelGeometry(*emulator::FindPhysicalFormat(c.id), DriveKind::k35HD, refusal))
        << c.why;
    EXPECT_EQ(refusal, c.refusal) << c.why;
  }
}

// Every format the kernel takes reads back as the same disk: its sector
// size, first sector, track length and size in the kernel's own terms.
TEST(KernelGeometry, EveryFormatExpressedIsTheSameDisk) {
  const DriveKind kinds[] = {DriveKind::k35HD, DriveKind::k35DD, DriveKind::k525HD,
                             DriveKind::k525DD40, DriveKind::k8inch};
  unsigned expressed = 0;
  for (const PhysicalFormat& f : emulator::PhysicalFormats()) {
    for (DriveKind kind : kinds) {
      DWORD refusal = 0;
      const auto g = KernelGeometry(f, kind, refusal);
      if (!g) {
        EXPECT_TRUE(refusal == ERROR_SX_KERNEL_TRACK_SIZE ||
                    refusal == ERROR_SX_KERNEL_TRACK_LAYOUT)
            << std::hex << f.id;
        continue;
      }
      ++expressed;
      EXPECT_EQ(FD_SIZECODE(&*g), f.sizeCode) << std::hex << f.id;
      EXPECT_EQ(FD_SECTSIZE(&*g), f.BytesPerSector()) << std::hex << f.id;
      EXPECT_EQ(static_cast<unsigned>(FD_SECTBASE(&*g)), f.firstSector) << std::hex << f.id;
      EXPECT_EQ(g->sect * 512, f.BytesPerTrack()) << std::hex << f.id;
      EXPECT_EQ(std::uint64_t{g->size} * 512, f.TotalBytes()) << std::hex << f.id;
      EXPECT_EQ((g->rate & 0x80) != 0, f.encoding == platform::floppy::Encoding::FM)
          << std::hex << f.id;
      EXPECT_EQ(g->stretch & ~(FD_STRETCH | FD_SECTBASEMASK), 0u) << std::hex << f.id;
    }
  }
  EXPECT_GT(expressed, 0u);
}

}  // namespace
}  // namespace sx::kernelfd
