// Image kinds told by content: peers' archives made by LibDsk's dsktrans,
// signatures at the edge of a short file, and names that say nothing.
#include "kinds/image_kind.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace sx::kinds {
namespace {

// The literal's bytes, NULs within it included.
template <std::size_t N>
std::vector<std::uint8_t> Bytes(const char (&text)[N]) {
  // N counts the NUL that ends every literal, so one byte is left off, while NULs written inside
  // stay: "QRST\x00\x00" has N = 7 and gives six bytes. Read as a C string it would stop after
  // four.
  return {text, text + N - 1};
}

struct HeadCase {
  // Printed when the case fails, as the bytes alone would not say which one it was.
  const char* what;
  std::vector<std::uint8_t> head;
  ImageKind kind;
};

TEST(ImageKind, HeadsAreToldBySignatureAndAnythingElseIsPlain) {
  // The cases below copy these bytes and change only index 4, the version, or index 2, so a
  // different answer comes from that one byte.
  std::vector<std::uint8_t> tele = {'T', 'D', 0, 0x4A, 0x15, 0, 3, 0, 0, 2, 0x78, 0x04};
  // The version is ten times its number: 0x15 is 2.1, 10 is 1.0.
  std::vector<std::uint8_t> teleFirst = tele;
  teleFirst[4] = 10;
  std::vector<std::uint8_t> teleTooOld = tele;
  // 0x05 would be version 0.5 and 22 would be 2.2, one on each side of the versions taken, so the
  // letters TD alone are not enough.
  teleTooOld[4] = 0x05;
  std::vector<std::uint8_t> teleTooNew = tele;
  teleTooNew[4] = 22;
  std::vector<std::uint8_t> teleSequence = tele;
  teleSequence[2] = ' ';  // a TI volume named "TD" is padded with spaces
  // Eight bytes with nothing after them: the signature ends where the file does.
  std::vector<std::uint8_t> woz = Bytes("WOZ2");
  woz.insert(woz.end(), {0xFF, 0x0A, 0x0D, 0x0A});
  // Near misses stand beside the real heads: SCP needs more than its first four bytes, APRIDISK
  // its 0x1A, SAP its leading 0x01. The LibDsk literal is written in two parts because a D right
  // after \x01 would be taken as one more hex digit.
  const HeadCase cases[] = {
      {"ImageDisk", Bytes("IMD 1.18: 04/01/2027 10:00:00\r\n"), ImageKind::ImageDisk},
      {"CPCEMU", Bytes("MV - CPCEMU Disk-File\r\nDisk-Info\r\n"), ImageKind::CpcDsk},
      {"extended", Bytes("EXTENDED CPC DSK File\r\nDisk-Info\r\n"), ImageKind::ExtendedDsk},
      {"TeleDisk", tele, ImageKind::TeleDisk},
      {"TeleDisk 1.0", teleFirst, ImageKind::TeleDisk},
      {"TeleDisk of no known version", teleTooOld, ImageKind::Plain},
      {"TeleDisk of a version past the last", teleTooNew, ImageKind::Plain},
      {"TD and a space", teleSequence, ImageKind::Plain},
      {"CopyQM", Bytes("CQ\x14\x00\x02"), ImageKind::CopyQm},
      {"HFE", Bytes("HXCPICFE\x00\x50\x02"), ImageKind::Hfe},
      {"HFE v3", Bytes("HXCHFEV3\x00"), ImageKind::Hfe},
      {"SCP", Bytes("SCP\x19\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"), ImageKind::Scp},
      {"SCP cut short", Bytes("SCP\x19"), ImageKind::Plain},
      {"IPF", Bytes("CAPS\x00\x00\x00\x0C"), ImageKind::Ipf},
      {"WOZ", woz, ImageKind::Woz},
      {"2IMG", Bytes("2IMGWOOF"), ImageKind::TwoImg},
      {"86F", Bytes("86BF\x0C\x02"), ImageKind::Pce86f},
      {"APRIDISK", Bytes("ACT Apricot disk image\x1a\x04"), ImageKind::ApriDisk},
      {"APRIDISK without its end of text", Bytes("ACT Apricot disk image"), ImageKind::Plain},
      {"QRST", Bytes("QRST\x00\x00"), ImageKind::Qrst},
      {"LibDsk block store", Bytes("LBS\x01" "DSK\x02"), ImageKind::Ldbs},
      {"SAP", Bytes("\x01SYSTEME D'ARCHIVAGE PUKALL S.A.P."), ImageKind::Sap},
      {"SAP's text at the start", Bytes("SYSTEME D'ARCHIVAGE PUKALL S.A.P."), ImageKind::Plain},
      {"YDSK", Bytes("<CPM_Disk>"), ImageKind::Ydsk},
      {"a signature cut short", Bytes("IMD"), ImageKind::Plain},
      {"an empty file", {}, ImageKind::Plain},
      {"a DOS boot sector", {0xEB, 0x3C, 0x90, 'M', 'S', 'D', 'O', 'S'}, ImageKind::Plain},
      {"a TI volume header", Bytes("DISK1     \x02\xD0\x12"), ImageKind::Plain},
  };
  // EXPECT goes on after a failure, so one run shows every head that is told wrongly.
  for (const HeadCase& c : cases) EXPECT_EQ(KindOfHead(c.head), c.kind) << c.what;
}

// What LibDsk's dsktrans writes is told for what it is, under a name that
// says something else or nothing.
TEST(ImageKind, PeersArchivesAreToldByContentWhateverTheirName) {
  support::TempDir dir;
  // 163840 is 40 tracks of 8 sectors of 512 bytes, a 160 KB disk as the ibm160 format below wants
  // it.
  support::WriteFileBytes(dir.File("raw.img"), std::vector<std::uint8_t>(163840, 0xE5));
  const struct {
    const char* type;
    ImageKind kind;
  } cases[] = {{"dsk", ImageKind::CpcDsk},     {"edsk", ImageKind::ExtendedDsk},
               {"copyqm", ImageKind::CopyQm},  {"tele", ImageKind::TeleDisk},
               {"imd", ImageKind::ImageDisk}};
  for (const auto& c : cases) {
    const std::string out = dir.File(std::string(c.type) + ".img");
    // HOME is the test's own folder, so settings in the user's home do not reach dsktrans. The
    // single quotes keep paths with spaces whole.
    const std::string command = "HOME='" + dir.Path().string() + "' dsktrans -itype raw -otype " +
                                c.type + " -format ibm160 '" + dir.File("raw.img") + "' '" + out +
                                "' >/dev/null 2>&1";
    // A dsktrans that is not installed fails here too, as the shell then returns a status other
    // than 0. Its own output is thrown away, so the command is shown instead.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(KindOfFile(out), c.kind) << c.type;
  }
  EXPECT_EQ(KindOfFile(dir.File("raw.img")), ImageKind::Plain);
  // The .imd extension does not stand in for content that cannot be read.
  EXPECT_EQ(KindOfFile(dir.File("missing.imd")), std::nullopt);
}

TEST(ImageKind, ExtensionsNameArchivesWithoutRegardToCaseButDskNamesNone) {
  EXPECT_EQ(ArchiveKindOfName("b.HFE"), ImageKind::Hfe);
  // The dot in the folder's name is not taken for the start of the extension.
  EXPECT_EQ(ArchiveKindOfName("dir.v2/b.scp"), ImageKind::Scp);
  EXPECT_EQ(ArchiveKindOfName("old.TD0"), ImageKind::TeleDisk);
  EXPECT_EQ(ArchiveKindOfName("x.Imd"), ImageKind::ImageDisk);
  EXPECT_EQ(ArchiveKindOfName("peer.dsk"), std::nullopt);
  // Here the only dot is in the folder, so the file has no extension at all.
  EXPECT_EQ(ArchiveKindOfName("dir.hfe/disk"), std::nullopt);
  // A name that is nothing but a dot and letters is a hidden file, not an extension.
  EXPECT_EQ(ArchiveKindOfName(".hfe"), std::nullopt);
  // The extension comes back in lower case and without its dot, which is the form to compare with.
  EXPECT_EQ(ExtensionOf("C:\\disks\\A.Dsk"), "dsk");
}

}  // namespace
}  // namespace sx::kinds
