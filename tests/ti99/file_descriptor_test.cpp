// File descriptors as the catalog shows them, and the bad-sector record.
#include "ti99/file_descriptor.h"

#include <gtest/gtest.h>

#include <string>

#include "ti99/bad_sectors.h"

namespace sx::ti99 {
namespace {

// Builds a descriptor sector with its fields at fixed offsets and the rest zero. The name is
// padded with blanks to ten bytes and must not be longer, or it would run into the bytes after
// them.
Sector Descriptor(const char* name, std::uint8_t flags, std::uint16_t sectors, std::uint8_t eof,
                  std::uint8_t recordLength) {
  Sector s{};
  std::fill(s.begin(), s.begin() + 10, ' ');
  std::copy(name, name + std::char_traits<char>::length(name), s.begin());
  s[12] = flags;
  s[13] = 3;  // records per sector: not read
  // High byte first: 100 sectors are stored as 0x00 0x64.
  s[14] = static_cast<std::uint8_t>(sectors >> 8);
  s[15] = static_cast<std::uint8_t>(sectors);
  s[16] = eof;
  s[17] = recordLength;
  s[18] = 0x55;  // level-3 records: not read
  return s;
}

struct FileCase {
  const char* name;
  std::uint8_t flags;
  std::uint16_t sectors;
  std::uint8_t eof;
  std::uint8_t recordLength;
  const char* protection;
  std::int32_t fileSectors;
  std::int32_t length;
  const char* type;
};

class Files : public ::testing::TestWithParam<FileCase> {};

TEST_P(Files, ShowTheirProtectionSizeAndType) {
  const FileCase& c = GetParam();
  const FileDescriptor f = DecodeFileDescriptor(Descriptor("A FILE", c.flags, c.sectors, c.eof, c.recordLength));
  EXPECT_EQ(f.name, "A FILE    ");
  EXPECT_EQ(ProtectionMark(f), c.protection);
  // The cases expect one sector more than the descriptor's count: 2 gives 3, and an empty file
  // still takes 1.
  EXPECT_EQ(FileSectors(f), c.fileSectors);
  // With a nonzero end-of-file offset, programs and fixed records end inside the last sector: 4
  // sectors and 0x20 give 3 * 256 + 32 = 800. Variable records ignore the offset, so the 3 sectors
  // of DisVar count in full, 768.
  EXPECT_EQ(FileLength(f), c.length);
  // The record length follows the Dis and Int types; Program and unknown stand alone.
  EXPECT_EQ(TypeColumn(f), c.type);
}

// Flag 0x08 is the protection: 0x09 is a protected Program, 0x88 a protected Dis/Var.
INSTANTIATE_TEST_SUITE_P(
    Cases, Files,
    ::testing::Values(
        // An end-of-file offset of 0: the last sector is full.
        FileCase{"DisFix", 0x00, 2, 0, 80, "_", 3, 512, "Dis/Fix 80"},
        FileCase{"ThreeSectorDisFix", 0x00, 3, 0, 80, "_", 4, 768, "Dis/Fix 80"},
        FileCase{"OneSectorProgram", 0x01, 1, 0, 0, "_", 2, 256, "Program"},
        FileCase{"Big100", 0x01, 100, 0, 0, "_", 101, 25600, "Program"},
        FileCase{"EmptyProgram", 0x01, 0, 0, 0, "_", 1, 0, "Program"},
        FileCase{"Program", 0x01, 4, 0x20, 0, "_", 5, 800, "Program"},
        FileCase{"IntFix", 0x02, 3, 0, 128, "_", 4, 768, "Int/Fix 128"},
        FileCase{"DisVar", 0x80, 3, 0x30, 80, "_", 4, 768, "Dis/Var 80"},
        FileCase{"IntVar", 0x82, 2, 0x40, 254, "_", 3, 512, "Int/Var 254"},
        FileCase{"Unknown", 0x81, 1, 0, 0, "_", 2, 256, "unknown"},
        FileCase{"ProtectedProgram", 0x09, 2, 0x80, 0, "P", 3, 384, "Program"},
        FileCase{"ProtectedDisVar", 0x88, 1, 0x10, 80, "P", 2, 256, "Dis/Var 80"},
        // Bits outside the type mask do not change the type.
        FileCase{"OtherBits", 0x70, 1, 0x10, 32, "_", 2, 16, "Dis/Fix 32"},
        // A file without data sectors holds nothing.
        FileCase{"Empty", 0x00, 0, 0, 80, "_", 1, 0, "Dis/Fix 80"},
        FileCase{"EmptyVar", 0x80, 0, 0, 80, "_", 1, 0, "Dis/Var 80"}),
    [](const auto& info) { return std::string(info.param.name); });

// The type depends on the bits 0x80, 0x02 and 0x01, which make eight combinations; 0x81, not
// listed here, is the Unknown case above.
TEST(TypeText, NamesEveryMaskedValue) {
  EXPECT_EQ(TypeText(0x00), "Dis/Fix");
  EXPECT_EQ(TypeText(0x01), "Program");
  EXPECT_EQ(TypeText(0x02), "Int/Fix");
  EXPECT_EQ(TypeText(0x80), "Dis/Var");
  EXPECT_EQ(TypeText(0x82), "Int/Var");
  EXPECT_EQ(TypeText(0x03), "unknown");
  EXPECT_EQ(TypeText(0x83), "unknown");
}

TEST(BadSectorRecord, CarriesTheCountAndTheBitmap) {
  BadSectorRecord record;
  EXPECT_TRUE(record.Mark(5));
  EXPECT_TRUE(record.Mark(17));
  EXPECT_TRUE(record.Mark(17));  // once only
  const auto bytes = record.Bytes();
  // The label's 12 characters and the count, right-aligned in eight, fill the first 20 bytes.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 20), "Bad Sectors:       2");
  for (int i = 20; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;
  // The bitmap starts at byte 32, lowest bit first: sector 5 is bit 5 of byte 32, sector 17 is bit
  // 1 of byte 34.
  EXPECT_EQ(bytes[32], 0x20);
  EXPECT_EQ(bytes[33], 0x00);
  EXPECT_EQ(bytes[34], 0x02);
  EXPECT_EQ(record.Count(), 2u);
  EXPECT_TRUE(record.IsMarked(17));
  EXPECT_FALSE(record.IsMarked(16));
}

TEST(BadSectorRecord, CoversTheLargestGeometryAndNoMore) {
  BadSectorRecord record;
  EXPECT_GE(BadSectorRecord::kCapacity, 5760u);
  for (std::uint32_t n = 0; n < 1234; ++n) record.Mark(n);
  // Bytes 32 to 767 have room for 736 * 8 = 5888 sectors, so 5887 is bit 7 of byte 767. The
  // refused 5888 is not counted: 1234 + 1 = 1235.
  EXPECT_TRUE(record.Mark(5887));
  EXPECT_FALSE(record.Mark(5888));
  const auto bytes = record.Bytes();
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 20), "Bad Sectors:    1235");
  EXPECT_EQ(bytes[767], 0x80);
}

}  // namespace
}  // namespace sx::ti99
