/*
 * Checks the deduction report twice over: first the text builders on their own, then whole runs
 * against an emulated floppy driver. In a whole run the drive is loaded and applied, TestDisk
 * sends its requests through a recording layer, and what the user would see lands in a scripted
 * UI. A hook on the recording layer may answer or refuse a request; when it returns nullopt, the
 * emulated driver answers. The assertions then compare the recorded messages, opened addresses and
 * order of requests. Several tests read request positions as indexes, where -1 means the request
 * was not made.
 */
#include "diagnostics/deduction.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "app/contact.h"
#include "driver/requests.h"
#include "emulator/medium.h"
#include "emulator/testing.h"
#include "formats/catalog.h"
#include "formats/ids.h"
#include "platform/scoped_io.h"
#include "tests/support/client_tag.h"
#include "tests/support/geometry.h"
#include "tests/support/recording_io.h"
#include "ui/scripted_ui.h"

namespace sx::diagnostics {
namespace {

using support::Geometry;
using support::kClientTag;
using driver::DataRate;
using driver::Encoding;
using support::Reply;

// After C++ unescaping this is \\.\A:, the Win32 device path of the drive that the tests load as
// 'A'.
const std::string kA = "\\\\.\\A:";

// The advice as the user reads it, in full.
std::string Advice() {
  // Holding the addresses as std::string lets + join them to the literals. They come from the
  // app's constants, so changing an address needs no edit here, while changing any other wording
  // makes these tests fail.
  const std::string web = app::kMakerWebAddress;
  const std::string mail = app::kSupportEmail;
  return "• Get the latest version from " + web +
         ".\n"
         "• Check the drive specification (ED, HD, QD, DD, 40-track, 80-track).\n"
         "• Check the media (disk) - ED, HD, QD, DD, SD.\n"
         "• YOUR PC DRIVE MAY BE FAULTY. Check it using DOS/Windows.\n"
         "• Your PC drive may be out-of-alignment with the disks you're using.\n"
         "• Try Diag/Test installation to make sure the driver is installed.\n"
         "• Try Diag/Test BIOS drive types and correct the BIOS if incorrect.\n"
         "• Try Diag/Get disk map and send to " +
         mail +
         ".\n"
         "• Submit a request via " +
         web +
         ".\n"
         "• Try Platterix (" +
         app::kDiskToolWebAddress +
         ").\n"
         "• Contact " +
         mail + " for further help.";
}

// ---- Texts ------------------------------------------------------------------

TEST(DeductionTexts, ParameterReportPrintsTheRecordFieldsInUpperCaseHex) {
  // The untouched default record is the baseline: kind 1 prints AS, BIOS type 4 prints D04, and
  // the default encoding prints MFM.
  const driver::MediaConstants defaults = driver::DefaultMediaConstants();
  EXPECT_EQ(ParameterReport(1, 4, defaults), "AS D04 N02 <00 R00 H2 MFM {0,1} 10101 I1");

  // The altered record ties fields to their place in the report. Size code 0x0B gives N0B, shift 1
  // gives <01, rate k250 gives R02, bytes 32 and 33 give {A,F}, bytes 34 and 35 give AB0C with
  // both digits kept, and byte 27 gives IE. The 1 before AB0C is the same for both records.
  driver::MediaConstants odd = defaults;
  odd.sizeCode = 0x0B;
  odd.cylinderShift = 1;
  odd.dataRate = DataRate::k250;
  odd.heads = 1;
  odd.driverByte27 = 0xE;
  odd.driverByte32 = 0xA;
  odd.driverByte33 = 0xF;
  odd.driverByte34 = 0xAB;
  odd.driverByte35 = 0x0C;
  struct Case {
    unsigned kind;
    unsigned bios;
    std::uint32_t encoding;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, 0, "AU D00 N0B <01 R02 H1 FM {A,F} 1AB0C IE"},
      {2, 5, 1, "AN D05 N0B <01 R02 H1 MFM {A,F} 1AB0C IE"},
      {1, 3, 2, "AS D03 N0B <01 R02 H1 GCR {A,F} 1AB0C IE"},
      {7, 0x1F, 3, "AU D1F N0B <01 R02 H1 E?? {A,F} 1AB0C IE"},
  };
  for (const Case& c : cases) {
    odd.encoding = static_cast<Encoding>(c.encoding);
    EXPECT_EQ(ParameterReport(c.kind, c.bios, odd), c.expected) << c.kind << " " << c.encoding;
  }
}

TEST(DeductionTexts, EscapingReplacesEachCharacterOnceInTheGivenOrder) {
  // The percent sign has to be replaced before the others, because the other replacements bring in
  // percent signs of their own. "% %" becomes "%25 %25" and then "%25%20%25"; with the space
  // handled first, its %20 would end up as %2520. Braces, commas, slashes and colons pass through
  // unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"Format name: <Unknown>", "Format%20name:%20%3CUnknown%3E"},
      // The escapes added for later characters are not escaped again.
      {"100%", "100%25"},
      {"%20", "%2520"},
      {"% %", "%25%20%25"},
      {"a&b|c?d^e", "a%26b%7Cc%3Fd%5Ee"},
      {"E?? {0,1} 80/2/18x512 I1", "E%3F%3F%20{0,1}%2080/2/18x512%20I1"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(EscapeForUrl(in), out) << in;
}

TEST(DeductionTexts, MailAddressCarriesTheEscapedBody) {
  const std::string body = MailBody("80/2/10x512", "AS D04 N02 <00 R02 H2 MFM {0,1} 10101 I1");
  EXPECT_EQ(body,
            "Sectorix v2.2c Format: 80/2/10x512 AS D04 N02 <00 R02 H2 MFM {0,1} 10101 I1 "
            "Format name: <Unknown>");
  // The question mark before body= stays bare because it is added outside the escaped text. Run
  // through EscapeForUrl it would become %3F and no longer separate the address from its query.
  EXPECT_EQ(MailAddress(body),
            std::string("mailto:") + app::kSupportEmail +
                "?body=Sectorix%20v2.2c%20Format:%2080/2/10x512%20AS%20D04%20N02%20%3C00%20R02"
                "%20H2%20MFM%20{0,1}%2010101%20I1%20Format%20name:%20%3CUnknown%3E");
}

TEST(DeductionReports, EachCaseHasItsCaptionIconAndText) {
  // The three detections build on one another by copying, so each differs from the one before just
  // in the fields set after the copy. Here haveParameters keeps its default.
  Detection catalog;
  catalog.detected = true;
  catalog.geometry = Geometry(80, 2, 2, 18, 512);
  catalog.description = "D1";

  Detection customWithout = catalog;
  // The media type is what moves the report from "recognised" to "unknown - but still readable".
  customWithout.geometry.MediaType = static_cast<MEDIA_TYPE>(driver::kCustomFormat);
  customWithout.description = "D2";
  customWithout.shortGeometry = "80/2/10x512";

  Detection customWith = customWithout;
  // This single flag separates a readable custom format from a new one worth registering.
  customWith.haveParameters = true;

  // The last two arguments are the controller kind and the BIOS drive type. They matter for the
  // new-format report, where 1 and 4 become AS D04.
  DeductionReport r = ReportFor(catalog, 1, 4);
  EXPECT_EQ(r.kind, DeductionReport::Kind::Detected);
  EXPECT_EQ(r.box.caption, "Testing Succeeded");
  EXPECT_EQ(r.box.text,
            "Format: D1\n\nThis format is recognised. You can read, write, or re-format\n"
            "this disk using the normal Read/Write/Format options.\n\nIf you have problems:\n" +
                Advice());
  EXPECT_TRUE(r.mailAddress.empty());

  r = ReportFor(customWithout, 1, 4);
  EXPECT_EQ(r.kind, DeductionReport::Kind::Detected);
  EXPECT_EQ(r.box.text,
            "Format: D2\n\nThis format is unknown - but still readable. You can read or\n"
            "write it using 'Read/Write' and selecting a custom format.\n\n"
            "If you have problems:\n" +
                Advice());
  EXPECT_TRUE(r.mailAddress.empty());

  // With parameters the registration request takes the place of the advice, so the expected text
  // ends after the parameter line. The parameters were not filled in here, and the report matches
  // the one for the default record.
  r = ReportFor(customWith, 1, 4);
  EXPECT_EQ(r.kind, DeductionReport::Kind::NewFormat);
  EXPECT_EQ(r.box.caption, "Testing Succeeded");
  EXPECT_EQ(r.parameterReport, "AS D04 N02 <00 R00 H2 MFM {0,1} 10101 I1");
  EXPECT_EQ(r.box.text,
            std::string("Format: D2\n\n"
                        "This format is unknown - but still readable. You can read or\n"
                        "write it using 'Read/Write' and selecting a custom format.\n\n"
                        "YOU'VE DISCOVERED A NEW FORMAT!\n"
                        "Please register it so proper support can be added for it in\n"
                        "Sectorix - you'll get credit.\n\n"
                        "Send the following information to ") +
                app::kSupportEmail +
                ":\n"
                "• Name of format (+ your name if you want credit)\n"
                "• 80/2/10x512 AS D04 N02 <00 R00 H2 MFM {0,1} 10101 I1\n");

  // A default Detection counts as not detected, and its caption says "Complete" rather than
  // "Succeeded".
  r = ReportFor(Detection{}, 1, 4);
  EXPECT_EQ(r.kind, DeductionReport::Kind::NotDetected);
  EXPECT_EQ(r.box.caption, "Testing Complete");
  EXPECT_EQ(r.box.text, "Unable to deduce format.\n\n" + Advice());

  // The boxes for detected formats share icon, button and parent. The icon of the failure box is
  // checked further down, through TestDisk.
  for (const Detection* d : {&catalog, &customWithout, &customWith}) {
    r = ReportFor(*d, 1, 4);
    EXPECT_EQ(r.box.icon, ui::Icon::Information);
    EXPECT_EQ(r.box.buttons, ui::Buttons::Ok);
    EXPECT_EQ(r.box.parent, ui::Parent::None());
  }
}

// ---- Through the driver -------------------------------------------------------

class TestDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    deducedConstants_ = driver::DefaultMediaConstants();
    // Ten sectors and rate k250 differ from the defaults, so R02 in a report proves that it was
    // built from this record and not from the default one, which prints R00.
    deducedConstants_.formatId = driver::kCustomFormat;
    deducedConstants_.sectorsPerTrack = 10;
    deducedConstants_.dataRate = DataRate::k250;
  }

  // A driver that, with deduction allowed, works out a uniform custom
  // format of `geometry` and then describes it with `deducedConstants_`.
  void DeduceCustom(DISK_GEOMETRY geometry, bool constantsRefused = false) {
    // The geometry and the refusal flag are captured by value because the hook runs long after
    // this call has returned.
    fake_.hook = [this, geometry, constantsRefused](DWORD code, std::span<const std::uint8_t> in,
                                                    void* out, DWORD outSize,
                                                    DWORD* returned) -> std::optional<bool> {
      // Follows the deduction switch by its first input byte. There is no return here, so the
      // request still reaches the emulated driver, which holds the value that Switches reads back.
      if (code == driver::kIoctlSetFormatDeduction && !in.empty()) deducing_ = in[0] != 0;
      // The custom geometry is offered only while deduction is allowed. Handing it out also
      // unlocks the constants below, so a caller that asks for constants first gets the emulated
      // driver's own.
      if (code == IOCTL_DISK_GET_DRIVE_GEOMETRY && deducing_) {
        deduced_ = true;
        return Reply(geometry, out, outSize, returned);
      }
      if (code == driver::kIoctlGetMediaConstants && deduced_) {
        // False refuses the request outright, unlike nullopt, which would let the emulated driver
        // answer it.
        if (constantsRefused) return false;
        return Reply(deducedConstants_, out, outSize, returned);
      }
      return std::nullopt;
    };
  }

  // The deduction and custom-mode switches as the driver holds them now.
  std::pair<bool, bool> Switches() {
    // Setting a switch returns its earlier value, so reading means switching off and then putting
    // the value back. These calls are requests too: they are recorded and they pass through the
    // hook.
    const bool deduction = driver::SetFormatDeduction(kA, false);
    driver::SetFormatDeduction(kA, deduction);
    const bool custom = driver::SetCustomFormatMode(kA, false);
    driver::SetCustomFormatMode(kA, custom);
    return {deduction, custom};
  }

  // Declaration order matters: members are destroyed in reverse, so useIo_ and useUi_ end before
  // the fake_ and ui_ objects they refer to.
  emulator::TestDrives drives_;
  ui::ScriptedUi ui_;
  ui::ScopedUi useUi_{ui_};
  support::RecordingIo fake_;
  platform::ScopedIo useIo_{fake_};
  driver::MediaConstants deducedConstants_{};
  // The deduction switch as last seen by the hook.
  bool deducing_ = false;
  // Stays true once the custom geometry was handed out; a test that runs TestDisk again has to
  // clear it itself.
  bool deduced_ = false;
};

TEST_F(TestDiskTest, CatalogDiskIsRecognisedUnderItsFirstName) {
  drives_.InsertFormatted('A', 2);
  drives_.Apply();
  TestDisk(kA, kClientTag);

  EXPECT_TRUE(ui_.CallsOf(ui::CallKind::OpenUrl).empty());
  const auto boxes = ui_.Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Testing Succeeded");
  EXPECT_EQ(boxes[0].icon, ui::Icon::Information);
  const DISK_GEOMETRY g = Geometry(80, 2, 2, 18, 512);
  const std::string first = "Format: " + formats::FormatDescriptionAt(g, 0) + "\n";
  // rfind with position 0 can match only at the start, which makes it a starts-with test. Checking
  // the description itself first keeps the comparison below from passing on an empty name.
  EXPECT_EQ(first.rfind("Format: 80/2/18x512 (", 0), 0u) << first;
  EXPECT_EQ(boxes[0].text.rfind(first + "\nThis format is recognised.", 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("\nIf you have problems:\n" + Advice()), std::string::npos);
  // The detection ran under the busy cursor, which is gone again.
  EXPECT_FALSE(ui_.CallsOf(ui::CallKind::BusyBegin).empty());
  EXPECT_EQ(ui_.BusyDepth(), 0);
  // A catalog format needs no parameters and no drive report.
  EXPECT_EQ(fake_.First(driver::kIoctlGetMediaConstants), -1);
  EXPECT_EQ(fake_.First(driver::kIoctlGetControllerKind), -1);
}

TEST_F(TestDiskTest, DisksWithoutAFormatCannotBeDeduced) {
  struct Case {
    const char* name;
    std::function<void(emulator::TestDrives&)> setUp;
  };
  const Case cases[] = {
      {"blank disk", [](emulator::TestDrives& d) { d.InsertBlank('A'); }},
      {"no disk", [](emulator::TestDrives& d) { d.Eject('A'); }},
      {"no driver",
       [](emulator::TestDrives& d) {
         // Only the standard DOS formats are known without the driver.
         d.InsertFormatted('A', formats::kEnsoniqMirage);
         d.SetDriverInstalled(false);
       }},
      {"drive not ready",
       [](emulator::TestDrives& d) {
         // The first test shows that this disk is recognised when the drive is ready, so the
         // failure here comes from the not-ready state alone.
         d.InsertFormatted('A', 2);
         d.SetNotReady('A', true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one set of drives. Without this reset, the missing driver of the third case
    // would carry over and hide whether the not-ready drive fails for its own reason.
    drives_.SetDriverInstalled(true);
    drives_.SetNotReady('A', false);
    c.setUp(drives_);
    drives_.Apply();
    // Clears the previous case's box, so that exactly one message is expected each time.
    ui_.ClearCalls();
    TestDisk(kA, kClientTag);
    const auto boxes = ui_.Messages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Testing Complete");
    EXPECT_EQ(boxes[0].icon, ui::Icon::Information);
    EXPECT_EQ(boxes[0].text, "Unable to deduce format.\n\n" + Advice());
    EXPECT_TRUE(ui_.CallsOf(ui::CallKind::OpenUrl).empty());
  }
}

TEST_F(TestDiskTest, GeometryWithoutTracksCountsAsNotDetected) {
  drives_.InsertFormatted('A', 2);
  drives_.Apply();
  // The geometry query succeeds in both rounds, but one answer has zero cylinders and the other
  // zero heads. Either zero must lead to the failure box.
  for (const DISK_GEOMETRY& g : {Geometry(0, 2, 2, 18, 512), Geometry(80, 2, 0, 18, 512)}) {
    fake_.hook = [g](DWORD code, std::span<const std::uint8_t>, void* out, DWORD outSize,
                     DWORD* returned) -> std::optional<bool> {
      if (code == IOCTL_DISK_GET_DRIVE_GEOMETRY) return Reply(g, out, outSize, returned);
      return std::nullopt;
    };
    ui_.ClearCalls();
    TestDisk(kA, kClientTag);
    ASSERT_EQ(ui_.Messages().size(), 1u);
    EXPECT_EQ(ui_.Messages()[0].caption, "Testing Complete");
  }
}

TEST_F(TestDiskTest, NewUniformFormatGetsItsReportAndAMailOpenedFirst) {
  drives_.InsertFormatted('A', 2);
  drives_.Apply();
  // The hook goes in after the drive is set up. The 1.44 MB disk underneath merely makes the drive
  // answer; the format reported is the one given here.
  DeduceCustom(Geometry(80, driver::kCustomFormat, 2, 10, 512));
  TestDisk(kA, kClientTag);

  // AS and D04 come from the emulated drive, R02 from the k250 set in SetUp, and the rest from the
  // default record.
  const std::string report = "AS D04 N02 <00 R02 H2 MFM {0,1} 10101 I1";
  const auto& calls = ui_.Calls();
  // Keeps the address and message calls in their original order and drops others, such as the busy
  // cursor, so positions 0 and 1 can be compared directly.
  std::vector<ui::Call> shown;
  for (const ui::Call& c : calls)
    if (c.kind == ui::CallKind::OpenUrl || c.kind == ui::CallKind::Message) shown.push_back(c);
  ASSERT_EQ(shown.size(), 2u);
  // The mail program is started before the box is shown.
  EXPECT_EQ(shown[0].kind, ui::CallKind::OpenUrl);
  EXPECT_EQ(shown[0].text, MailAddress(MailBody("80/2/10x512", report)));
  EXPECT_NE(shown[0].text.find("Format%20name:%20%3CUnknown%3E"), std::string::npos);
  EXPECT_EQ(shown[0].text.find(' '), std::string::npos);
  EXPECT_EQ(shown[1].kind, ui::CallKind::Message);
  EXPECT_EQ(shown[1].caption, "Testing Succeeded");
  const DISK_GEOMETRY g = Geometry(80, driver::kCustomFormat, 2, 10, 512);
  EXPECT_EQ(shown[1].text.rfind("Format: " + formats::FormatDescriptionAt(g, 0) + "\n", 0), 0u);
  EXPECT_NE(shown[1].text.find("(Unknown uniform custom format)"), std::string::npos);
  EXPECT_NE(shown[1].text.find("\n• 80/2/10x512 " + report + "\n"), std::string::npos);

  // The session allowed deduction without custom mode or a format; the
  // controller kind and BIOS type were asked after it had closed.
  ASSERT_NE(fake_.First(driver::kIoctlSetFormatDeduction), -1);
  // The first such request is the one that allows deduction; a later one puts the switch back.
  EXPECT_EQ(fake_.Controls()[fake_.First(driver::kIoctlSetFormatDeduction)].in,
            std::vector<std::uint8_t>{1});
  EXPECT_EQ(fake_.Controls()[fake_.First(driver::kIoctlSetCustomFormatMode)].in,
            std::vector<std::uint8_t>{0});
  EXPECT_EQ(fake_.First(driver::kIoctlSelectFormat), -1);
  EXPECT_LT(fake_.First(driver::kIoctlBeginExtendedAccess),
            fake_.First(IOCTL_DISK_GET_DRIVE_GEOMETRY));
  // Comparing the last release with the first controller query shows that the whole session had
  // ended, not just one of its steps.
  EXPECT_LT(fake_.Last(driver::kIoctlEndExtendedAccess),
            fake_.First(driver::kIoctlGetControllerKind));
  EXPECT_LT(fake_.Last(driver::kIoctlSetFormatDeduction),
            fake_.First(driver::kIoctlGetBiosDriveType));
}

// A disk whose every track holds seven 1024-byte sectors: uniform, but no
// catalog format lays a disk out so.
emulator::Medium UniformMedium() {
  emulator::Medium m;
  // Fills 80 cylinders on two heads, which the report shows as 80/2/7x1024.
  for (std::uint16_t c = 0; c < 80; ++c) {
    for (std::uint8_t h = 0; h < 2; ++h) {
      emulator::Track& t = m.TrackAt(c, h);
      t.rate = emulator::DataRate::k500;
      t.encoding = emulator::Encoding::MFM;
      for (std::uint8_t r = 1; r <= 7; ++r) {
        emulator::Sector s;
        s.cylinder = static_cast<std::uint8_t>(c);
        s.head = h;
        s.record = r;
        // A size code n stands for 128 << n bytes, so 3 means 1024 and has to agree with the
        // length of the data below.
        s.sizeCode = 3;
        s.data.assign(1024, 0xE5);
        t.sectors.push_back(s);
      }
    }
  }
  return m;
}

// Undoes EscapeForUrl's replacements, last first.
std::string Unescape(std::string text) {
  const std::pair<std::string, std::string> escapes[] = {
      {"%5E", "^"}, {"%3F", "?"}, {"%7C", "|"}, {"%3E", ">"},
      {"%3C", "<"}, {"%26", "&"}, {"%20", " "}, {"%25", "%"},
  };
  // %25 has to come last. "%2520" contains no %20 yet and correctly becomes "%20"; undoing %25
  // first would expose a %20 that then turned into a space.
  for (const auto& [from, to] : escapes) {
    // Each replacement puts one character in place of three, so the text keeps shrinking and the
    // loop ends.
    for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, 3, to);
  }
  return text;
}

TEST_F(TestDiskTest, UniformDiskOfNoCatalogFormatIsDeducedByTheEmulatedDriver) {
  drives_.InsertMedium('A', UniformMedium());
  drives_.Apply();
  TestDisk(kA, kClientTag);

  // N03 reflects the 1024-byte sectors and R00 the 500 kbit/s rate of the medium.
  const std::string report = "AS D04 N03 <00 R00 H2 MFM {0,1} 10101 I1";
  const auto urls = ui_.CallsOf(ui::CallKind::OpenUrl);
  ASSERT_EQ(urls.size(), 1u);
  const std::string mail = urls[0].text;
  const std::string prefix = std::string("mailto:") + app::kSupportEmail + "?body=";
  // This must hold before the prefix is cut off by length, or the rest would not be the body.
  ASSERT_EQ(mail.rfind(prefix, 0), 0u) << mail;
  const std::string escaped = mail.substr(prefix.size());
  EXPECT_NE(escaped.find("Format%20name:%20%3CUnknown%3E"), std::string::npos);
  // Escaped once: nothing to escape is left, and undoing it gives the body.
  for (char c : std::string(" &<>|?^")) EXPECT_EQ(escaped.find(c), std::string::npos) << c;
  // The body has no percent sign of its own, so a %25 could only come from escaping twice, as when
  // %3C becomes %253C.
  EXPECT_EQ(escaped.find("%25"), std::string::npos);
  EXPECT_EQ(Unescape(escaped), "Sectorix v2.2c Format: 80/2/7x1024 " + report +
                                   " Format name: <Unknown>");

  const auto boxes = ui_.Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Testing Succeeded");
  EXPECT_EQ(boxes[0].text.rfind("Format: 80/2/7x1024 (Unknown uniform custom format) ", 0), 0u)
      << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("\n• 80/2/7x1024 " + report + "\n"), std::string::npos);
  // The driver is no longer deducing.
  EXPECT_FALSE(Switches().first);
}

TEST_F(TestDiskTest, DriverReportsRefusedReadAsUnknownArchitectureAndNoBiosType) {
  drives_.InsertFormatted('A', 2);
  drives_.Apply();
  deducedConstants_.encoding = static_cast<Encoding>(7);
  DeduceCustom(Geometry(80, driver::kCustomFormat, 2, 10, 512));
  // The wrapper needs its own copy of the custom-format hook, because the assignment below
  // replaces the one stored in fake_.
  auto deduce = fake_.hook;
  fake_.hook = [deduce](DWORD code, std::span<const std::uint8_t> in, void* out, DWORD outSize,
                        DWORD* returned) -> std::optional<bool> {
    if (code == driver::kIoctlGetControllerKind || code == driver::kIoctlGetBiosDriveType)
      return false;
    return deduce(code, in, out, outSize, returned);
  };
  // Calls the step beneath the message box, so the report can be checked as a value.
  const DeductionReport r = DeduceFormat(kA, kClientTag);
  EXPECT_EQ(r.kind, DeductionReport::Kind::NewFormat);
  EXPECT_EQ(r.parameterReport, "AU D00 N02 <00 R02 H2 E?? {0,1} 10101 I1");
  // The unnamed encoding puts question marks into the body, and they must arrive escaped.
  EXPECT_NE(r.mailAddress.find("%20E%3F%3F%20"), std::string::npos);
}

TEST_F(TestDiskTest, CustomFormatWithoutParametersIsReadableButSendsNoMail) {
  drives_.InsertFormatted('A', 2);
  drives_.Apply();
  DeduceCustom(Geometry(80, driver::kCustomFormat, 2, 10, 512), /*constantsRefused=*/true);
  TestDisk(kA, kClientTag);
  EXPECT_TRUE(ui_.CallsOf(ui::CallKind::OpenUrl).empty());
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_EQ(ui_.Messages()[0].caption, "Testing Succeeded");
  EXPECT_NE(ui_.Messages()[0].text.find("\n\nThis format is unknown - but still readable."),
            std::string::npos);
  EXPECT_NE(ui_.Messages()[0].text.find("If you have problems:"), std::string::npos);
  // Without constants there is no parameter report, so the controller kind is not needed and not
  // asked for.
  EXPECT_EQ(fake_.First(driver::kIoctlGetControllerKind), -1);
}

TEST_F(TestDiskTest, MailProgramThatCannotStartChangesNothingShown) {
  drives_.InsertFormatted('A', 2);
  drives_.Apply();
  DeduceCustom(Geometry(80, driver::kCustomFormat, 2, 10, 512));
  // Makes opening the address fail; the box must still ask the user to register the format.
  ui_.SetUrlResult(false);
  TestDisk(kA, kClientTag);
  ASSERT_EQ(ui_.Messages().size(), 1u);
  EXPECT_NE(ui_.Messages()[0].text.find("YOU'VE DISCOVERED A NEW FORMAT!"), std::string::npos);
}

TEST_F(TestDiskTest, DriverSwitchesAreBackAfterTheTest) {
  drives_.InsertFormatted('A', 2);
  drives_.Apply();
  DeduceCustom(Geometry(80, driver::kCustomFormat, 2, 10, 512));
  // Both starting values are needed: with false alone, a run that simply switched everything off
  // would pass as well.
  for (bool earlier : {false, true}) {
    driver::SetFormatDeduction(kA, earlier);
    driver::SetCustomFormatMode(kA, earlier);
    deducing_ = earlier;
    // Left set from the first round, this would make the hook describe the custom format before
    // the second round had deduced it.
    deduced_ = false;
    TestDisk(kA, kClientTag);
    EXPECT_EQ(Switches(), std::make_pair(earlier, earlier));
    // Extended access was given back as well.
    EXPECT_GT(fake_.Last(driver::kIoctlEndExtendedAccess),
              fake_.Last(driver::kIoctlBeginExtendedAccess));
  }
}

TEST_F(TestDiskTest, SlowStepRateStepsTheHeadSlowlyForTheQuery) {
  drives_.InsertFormatted('A', 2);
  drives_.Apply();
  TestDisk(kA, kClientTag, /*slowStepRate=*/true);
  const int set = fake_.First(driver::kIoctlSetStepRate);
  ASSERT_NE(set, -1);
  EXPECT_EQ(fake_.Controls()[set].in, std::vector<std::uint8_t>{driver::kSlowStepRate});
  // The slow rate has to be in force before the first geometry query, and below it may be restored
  // only after the last one, since that query moves the head.
  EXPECT_LT(set, fake_.First(IOCTL_DISK_GET_DRIVE_GEOMETRY));
  EXPECT_GT(fake_.Last(driver::kIoctlRestoreStepRate), fake_.Last(IOCTL_DISK_GET_DRIVE_GEOMETRY));
}

}  // namespace
}  // namespace sx::diagnostics
