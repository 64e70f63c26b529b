// `sectorix detect` and `sectorix map` on the emulated drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/sectorix/sectorix.h"
#include "cli/common.h"
#include "diagnostics/deduction.h"
#include "driver/requests.h"
#include "emulator/testing.h"
#include "platform/scoped_io.h"
#include "tests/support/recording_io.h"

namespace sx::diagnostics {
namespace {

using support::Reply;

// Result of one command run. The code stays -1 until the return value of Main replaces it.
struct Outcome {
  int code = -1;
  std::string out, err;
};

class DiagnosticsCommandTest : public ::testing::Test {
 protected:
  // Runs the command in this process with string streams in place of the console, so a test can
  // check output and errors separately. The input stream is empty, so a command that tried to read
  // an answer would get end of file.
  Outcome Sectorix(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    std::istringstream in;
    Outcome r;
    r.code = cli::Main(args, out, err, in, ui::ConsoleOptions{});
    r.out = out.str();
    r.err = err.str();
    return r;
  }
  std::string Path(const std::string& name) const { return drives_.Folder() + "/" + name; }

  // Counts matches by searching again one character after the last hit, so overlapping matches
  // count too: "aa" occurs twice in "aaa".
  static std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  }

  // The order of these members matters: useIo_ refers to fake_, so it must be built after it and
  // destroyed before it.
  emulator::TestDrives drives_;
  support::RecordingIo fake_;
  platform::ScopedIo useIo_{fake_};
};

TEST_F(DiagnosticsCommandTest, DetectPrintsTheReportOfEachCase) {
  drives_.InsertFormatted('A', 2);
  drives_.InsertBlank('B');
  drives_.Apply();
  Outcome r = Sectorix({"detect", "A:"});
  EXPECT_EQ(r.code, cli::kExitOk);
  // Calling rfind with position 0 can match at the very start and nowhere else, so a result of 0
  // means the output begins with this text.
  EXPECT_EQ(r.out.rfind("Format: dos-35-1440 (2), 80/2/18x512 (DOS 3.5\" 1.44MB) 1440kB\n\n", 0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("\nThis format is recognised: read, write or format the disk with --format "
                       "dos-35-1440.\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("mailto:"), std::string::npos);
  EXPECT_EQ(r.err, "");

  // The drive is given here in lower case and without a colon; the message must still name it as
  // B:.
  r = Sectorix({"detect", "b"});
  EXPECT_EQ(r.code, cli::kExitFailed);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Unable to deduce the format of the disk in drive B:.\n\n• Get the latest", 0),
            0u)
      << r.err;
  EXPECT_EQ(r.err.back(), '\n');
}

TEST_F(DiagnosticsCommandTest, DetectShowsTheMailOfANewFormatWithoutSendingIt) {
  drives_.InsertFormatted('A', 2);
  drives_.Apply();
  // A driver that works out a uniform format of ten sectors per track.
  bool deducing = false;
  // The hook answers a request by returning a value, and returns nullopt for requests it leaves
  // alone. The flag is captured by reference, so it must outlive the command run below.
  fake_.hook = [&deducing](DWORD code, std::span<const std::uint8_t> in, void* out, DWORD outSize,
                           DWORD* returned) -> std::optional<bool> {
    if (code == driver::kIoctlSetFormatDeduction && !in.empty()) deducing = in[0] != 0;
    // The made-up geometry is given out only while deduction is switched on. Before that, the
    // query gets no answer from the hook.
    if (code == IOCTL_DISK_GET_DRIVE_GEOMETRY && deducing) {
      DISK_GEOMETRY g{};
      g.Cylinders.QuadPart = 80;
      g.MediaType = static_cast<MEDIA_TYPE>(driver::kCustomFormat);
      g.TracksPerCylinder = 2;
      g.SectorsPerTrack = 10;
      g.BytesPerSector = 512;
      return Reply(g, out, outSize, returned);
    }
    if (code == driver::kIoctlGetMediaConstants) {
      // Just the sector count differs from the defaults, which is why the report expected below
      // still shows the default rate, R00.
      driver::MediaConstants m = driver::DefaultMediaConstants();
      m.sectorsPerTrack = 10;
      return Reply(m, out, outSize, returned);
    }
    return std::nullopt;
  };
  const Outcome r = Sectorix({"detect", "A:"});
  EXPECT_EQ(r.code, cli::kExitOk);
  const std::string report = "AS D04 N02 <00 R00 H2 MFM {0,1} 10101 I1";
  EXPECT_NE(r.out.find("YOU'VE DISCOVERED A NEW FORMAT!"), std::string::npos);
  EXPECT_NE(r.out.find("\n• 80/2/10x512 " + report + "\n"), std::string::npos);
  // The expected address is built with the same functions the command may use, so the literal
  // escaped text checked further down guards against both being wrong alike.
  const std::string mail = MailAddress(MailBody("80/2/10x512", report));
  EXPECT_NE(r.out.find("\nMail: " + mail + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--format custom"), std::string::npos) << r.out;
  EXPECT_NE(mail.find("Format%20name:%20%3CUnknown%3E"), std::string::npos);
  // Printed once, as the report's last line; nothing was handed on.
  EXPECT_EQ(Occurrences(r.out, "mailto:"), 1u);
}

TEST_F(DiagnosticsCommandTest, MapWritesTheFileAndReportsTheOutcome) {
  drives_.InsertFormatted('A', 2);
  drives_.Apply();
  const std::string file = Path("dos.sxm");
  Outcome r = Sectorix({"map", "A:", file});
  EXPECT_EQ(r.code, cli::kExitOk) << r.out << r.err;
  EXPECT_NE(r.out.find("Reading the disk map succeeded."), std::string::npos);
  // Progress goes to the error stream, while the final outcome goes to standard output.
  EXPECT_NE(r.err.find("Scanning cylinder 0 of 83"), std::string::npos);
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Three leading lines plus 83 * 2 = 166 track lines make 169. The check is an ASSERT because the
  // next line indexes into the vector.
  ASSERT_EQ(lines.size(), 3u + 83 * 2);
  // The 53 is hexadecimal for 83, the cylinder count that the progress text shows. As the file is
  // read in binary mode, a carriage return at the line end would make this comparison fail.
  EXPECT_EQ(lines[2], "AS D04 #53 H2");

  // Said with the file and the reason before the drive is touched.
  const std::size_t requests = fake_.Controls().size();
  r = Sectorix({"map", "A:", Path("missing/dos.sxm")});
  EXPECT_EQ(r.code, cli::kExitFailed);
  EXPECT_EQ(r.err, "sectorix: cannot create '" + Path("missing/dos.sxm") +
                       "': The system cannot find the path specified.\n");
  // An unchanged count of recorded requests shows that the failed command sent nothing to the
  // driver.
  EXPECT_EQ(fake_.Controls().size(), requests);
}

TEST_F(DiagnosticsCommandTest, BadUsageTouchesNoDrive) {
  // The cases cover a missing drive, drive letters that are refused, a surplus argument, a missing
  // or empty file name, and options the command does not take.
  const std::vector<std::vector<std::string>> cases = {
      {"detect"},          {"detect", "C:"},         {"detect", "A:", "x"},
      {"detect", "A:", "--yes"}, {"map", "A:"},     {"map", "A:", ""},
      {"map", "Z:", "x.sxm"},    {"map", "A:", "x.sxm", "--format", "2"},
  };
  for (const auto& args : cases) {
    const Outcome r = Sectorix(args);
    EXPECT_EQ(r.code, cli::kExitUsage) << args.size() << " " << args.back();
    EXPECT_NE(r.err.find("sectorix: "), std::string::npos);
  }
  EXPECT_TRUE(fake_.Controls().empty());
  // The name is relative, so this looks in the working directory of the test run; a file of that
  // name left there earlier would fail the test.
  EXPECT_FALSE(std::filesystem::exists("x.sxm"));
}

}  // namespace
}  // namespace sx::diagnostics
