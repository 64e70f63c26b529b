// Byte layout of the standard records as they travel to the driver, and
// the standard request codes against their CTL_CODE composition.
#include <gtest/gtest.h>

#include <ostream>

#include <cstddef>
#include <cstring>
#include <vector>

#include "formats/ids.h"
#include "platform/win32_types.h"

namespace {

// Copies the object's raw storage, padding included, so a comparison covers every byte and gtest
// can print both sides.
std::vector<unsigned char> Bytes(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  return std::vector<unsigned char>(b, b + n);
}

// The fields leave no gap: an 8-byte count and four 4-byte fields make 8 + 4 * 4 = 24, a multiple
// of 8, so no tail padding follows.
TEST(Win32RecordLayout, DiskGeometryFieldOffsets) {
  EXPECT_EQ(sizeof(DISK_GEOMETRY), 24u);
  EXPECT_EQ(offsetof(DISK_GEOMETRY, Cylinders), 0u);
  EXPECT_EQ(offsetof(DISK_GEOMETRY, MediaType), 8u);
  EXPECT_EQ(offsetof(DISK_GEOMETRY, TracksPerCylinder), 12u);
  EXPECT_EQ(offsetof(DISK_GEOMETRY, SectorsPerTrack), 16u);
  EXPECT_EQ(offsetof(DISK_GEOMETRY, BytesPerSector), 20u);
}

TEST(Win32RecordLayout, DiskGeometryBytesAreLittleEndian) {
  DISK_GEOMETRY g{};
  // Eight different byte values, so a reversed order or swapped halves would show; the lowest
  // byte, 0x08, is expected first.
  g.Cylinders.QuadPart = 0x0102030405060708LL;
  g.MediaType = static_cast<MEDIA_TYPE>(sx::formats::kCustom);
  g.TracksPerCylinder = 2;
  g.SectorsPerTrack = 18;
  g.BytesPerSector = 512;
  const std::vector<unsigned char> expected = {
      0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // cylinders
      0xFF, 0xFF, 0x10, 0x0F,                          // media type
      0x02, 0x00, 0x00, 0x00,                          // heads
      0x12, 0x00, 0x00, 0x00,                          // sectors per track
      0x00, 0x02, 0x00, 0x00,                          // bytes per sector
  };
  EXPECT_EQ(Bytes(&g, sizeof g), expected);
  EXPECT_EQ(g.Cylinders.u.LowPart, 0x05060708u);
  EXPECT_EQ(g.Cylinders.u.HighPart, 0x01020304);
}

TEST(Win32RecordLayout, MediaTypesReplyIsAnArrayOf24ByteRecords) {
  DISK_GEOMETRY list[3]{};
  EXPECT_EQ(sizeof list, 72u);
  // Byte pointers make the difference count bytes: two records of 24 and the offset 8 give 56,
  // which holds only if the records follow each other without padding.
  EXPECT_EQ(reinterpret_cast<unsigned char*>(&list[2].MediaType) - reinterpret_cast<unsigned char*>(list),
            2 * 24 + 8);
}

TEST(Win32RecordLayout, FormatParametersBytes) {
  EXPECT_EQ(sizeof(FORMAT_PARAMETERS), 20u);
  FORMAT_PARAMETERS p{};
  p.MediaType = F3_1Pt44_512;
  p.StartCylinderNumber = 79;
  p.EndCylinderNumber = 0x4F;
  p.StartHeadNumber = 1;
  // Four different bytes in the last field show its byte order and that it fills bytes 16 to 19,
  // the end of the record.
  p.EndHeadNumber = 0x01020304;
  const std::vector<unsigned char> expected = {
      0x02, 0, 0, 0, 0x4F, 0, 0, 0, 0x4F, 0, 0, 0, 0x01, 0, 0, 0, 0x04, 0x03, 0x02, 0x01,
  };
  EXPECT_EQ(Bytes(&p, sizeof p), expected);
}

TEST(Win32RecordLayout, FormatExParametersOffsets) {
  EXPECT_EQ(offsetof(FORMAT_EX_PARAMETERS, MediaType), 0u);
  EXPECT_EQ(offsetof(FORMAT_EX_PARAMETERS, StartCylinderNumber), 4u);
  EXPECT_EQ(offsetof(FORMAT_EX_PARAMETERS, EndCylinderNumber), 8u);
  EXPECT_EQ(offsetof(FORMAT_EX_PARAMETERS, StartHeadNumber), 12u);
  EXPECT_EQ(offsetof(FORMAT_EX_PARAMETERS, EndHeadNumber), 16u);
  EXPECT_EQ(offsetof(FORMAT_EX_PARAMETERS, FormatGapLength), 20u);
  EXPECT_EQ(offsetof(FORMAT_EX_PARAMETERS, SectorsPerTrack), 22u);
  EXPECT_EQ(offsetof(FORMAT_EX_PARAMETERS, SectorNumber), 24u);
  // A request for 10 sectors is sized sizeof + 9 words: the 46 bytes the
  // programs send, which hold the whole list.
  EXPECT_EQ(sizeof(FORMAT_EX_PARAMETERS) + 9 * sizeof(USHORT), 46u);
  // sizeof is 28: the one declared sector number ends at 26, and 4-byte alignment rounds that up.
  // So 28 + 18 gives 46, while ten numbers end at 24 + 20 = 44, two bytes before the end.
  EXPECT_LE(offsetof(FORMAT_EX_PARAMETERS, SectorNumber) + 10 * sizeof(USHORT), 46u);
}

// The sector list runs past the declared one-element array, as the
// programs fill it; this must stay clean under the sanitizers too.
TEST(Win32RecordLayout, FormatExParametersWithTenSectorsSerialises) {
  // A plain char array promises no more than byte alignment, so alignas is needed before 4-byte
  // fields are written through the cast pointer. The zero fill gives the two bytes after the list
  // a known value for the comparison.
  alignas(FORMAT_EX_PARAMETERS) unsigned char buffer[46] = {};
  auto* p = reinterpret_cast<FORMAT_EX_PARAMETERS*>(buffer);
  p->MediaType = static_cast<MEDIA_TYPE>(sx::formats::kDos800);
  p->StartCylinderNumber = 6;
  p->EndCylinderNumber = 6;
  p->StartHeadNumber = 1;
  p->EndHeadNumber = 1;
  p->FormatGapLength = 50;
  p->SectorsPerTrack = 10;
  // No entry equals its position counted from one, so a list that was sorted or renumbered could
  // not match the expected bytes.
  const USHORT order[10] = {8, 9, 10, 1, 2, 3, 4, 5, 6, 7};
  // Subscripting the member directly would be checked against its declared bound of one. Through
  // the pointer, entry i lands at offset 24 + 2 * i, the last one at 42.
  USHORT* list = p->SectorNumber;
  for (int i = 0; i < 10; ++i) list[i] = order[i];

  const std::vector<unsigned char> expected = {
      0x00, 0x08, 0x10, 0x0F, 6, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,  // FORMAT_PARAMETERS part
      50, 0, 10, 0,                                                          // gap, count
      8, 0, 9, 0, 10, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0,           // sector numbers
      0, 0,                                                                  // untouched tail
  };
  EXPECT_EQ(Bytes(buffer, sizeof buffer), expected);
  // The common head is byte for byte a FORMAT_PARAMETERS.
  FORMAT_PARAMETERS head{};
  std::memcpy(&head, buffer, sizeof head);
  EXPECT_EQ(head.MediaType, sx::formats::kDos800);
  EXPECT_EQ(head.EndHeadNumber, 1u);
}

// value is the constant under test; the four numbers after it are written out in each row as the
// CTL_CODE arguments. Rows are initialised by position, so the order of the fields matters.
struct RequestCode {
  const char* name;
  DWORD value;
  DWORD type, function, method, access;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RequestCode. Without it a failing case would be printed as raw bytes, the name's pointer among
// them.
void PrintTo(const RequestCode& x, std::ostream* os) { *os << x.name; }

class Win32RequestCodes : public ::testing::TestWithParam<RequestCode> {};

TEST_P(Win32RequestCodes, MatchTheirComposition) {
  const RequestCode& c = GetParam();
  // CTL_CODE puts the type at bit 16, access at 14, function at 2 and method at 0.
  // IOCTL_DISK_FORMAT_TRACKS is 0x70000 + 0xC000 + 0x18 = 0x7C018; shifted right by 14 and masked
  // with 3, that gives its access 3 back.
  EXPECT_EQ(c.value, CTL_CODE(c.type, c.function, c.method, c.access)) << c.name;
  // The access bits are what the I/O layer checks against the handle.
  EXPECT_EQ((c.value >> 14) & 3u, c.access) << c.name;
}

// Types, functions and access rights as Windows documents them.
INSTANTIATE_TEST_SUITE_P(
    All, Win32RequestCodes,
    ::testing::Values(
        RequestCode{"IOCTL_DISK_GET_DRIVE_GEOMETRY", IOCTL_DISK_GET_DRIVE_GEOMETRY, 7, 0x000, 0, 0},
        RequestCode{"IOCTL_DISK_FORMAT_TRACKS", IOCTL_DISK_FORMAT_TRACKS, 7, 0x006, 0, 3},
        RequestCode{"IOCTL_DISK_FORMAT_TRACKS_EX", IOCTL_DISK_FORMAT_TRACKS_EX, 7, 0x00B, 0, 3},
        RequestCode{"IOCTL_DISK_GET_MEDIA_TYPES", IOCTL_DISK_GET_MEDIA_TYPES, 7, 0x300, 0, 0},
        RequestCode{"IOCTL_DISK_CHECK_VERIFY", IOCTL_DISK_CHECK_VERIFY, 7, 0x200, 0, 1},
        RequestCode{"IOCTL_DISK_LOAD_MEDIA", IOCTL_DISK_LOAD_MEDIA, 7, 0x203, 0, 1},
        RequestCode{"IOCTL_STORAGE_CHECK_VERIFY", IOCTL_STORAGE_CHECK_VERIFY, 0x2D, 0x200, 0, 1},
        RequestCode{"IOCTL_STORAGE_LOAD_MEDIA", IOCTL_STORAGE_LOAD_MEDIA, 0x2D, 0x203, 0, 1},
        RequestCode{"IOCTL_STORAGE_GET_MEDIA_TYPES", IOCTL_STORAGE_GET_MEDIA_TYPES, 0x2D, 0x300, 0, 0},
        RequestCode{"IOCTL_CDROM_GET_DRIVE_GEOMETRY", IOCTL_CDROM_GET_DRIVE_GEOMETRY, 2, 0x013, 0, 1},
        RequestCode{"FSCTL_LOCK_VOLUME", FSCTL_LOCK_VOLUME, 9, 6, 0, 0},
        RequestCode{"FSCTL_UNLOCK_VOLUME", FSCTL_UNLOCK_VOLUME, 9, 7, 0, 0},
        RequestCode{"FSCTL_DISMOUNT_VOLUME", FSCTL_DISMOUNT_VOLUME, 9, 8, 0, 0}),
    [](const ::testing::TestParamInfo<RequestCode>& info) { return std::string(info.param.name); });

}  // namespace
