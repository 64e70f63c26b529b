#include "diagnostics/deduction.h"

#include <cstdio>
#include <optional>

#include "app/contact.h"
#include "diagnostics/drive_reports.h"
#include "driver/client.h"
#include "driver/session.h"
#include "platform/device_io.h"
#include "formats/catalog.h"

namespace sx::diagnostics {
namespace {

constexpr const char* kProgram = "Sectorix";

// Builds the result in a second string in one pass, so text just inserted is not searched again:
// "%" to "%25" turns "5%" into "5%25" and ends there. `from` must not be empty, because the search
// would then match at the same place forever.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
    out.append(text, start, at - start);
    out.append(to);
  }
  // The rest behind the last match, or the whole text when nothing matched.
  out.append(text, start, std::string::npos);
  text = std::move(out);
}

std::string FormatLine(const Detection& d) { return "Format: " + d.description; }

}  // namespace

Detection DetectFormat(const std::string& devicePath, std::uint32_t clientTag, bool slowStepRate) {
  Detection d;
  driver::SessionOptions options;
  options.extendedAccessTag = clientTag;
  options.allowDeduction = true;
  options.slowStepRate = slowStepRate;
  driver::DriveSession session(devicePath, options);
  {
    ui::BusyCursor busy;
    if (session.QueryGeometry()) {
      d.geometry = session.Geometry();
      d.detected = formats::TrackCount(d.geometry) != 0;
    } else if (session.GeometryError() == ERROR_SX_NO_RAW_COMMANDS) {
      platform::Io().SetLastError(session.GeometryError());
      d.driverReason = driver::SystemErrorString();
    }
    if (d.detected) {
      d.description = formats::FormatDescriptionAt(d.geometry, 0);
      if (d.geometry.MediaType == driver::kCustomFormat) {
        d.shortGeometry = formats::GeometryText(d.geometry);
        const auto constants = driver::Client(devicePath).GetMediaConstants();
        d.haveParameters = constants.has_value();
        if (constants) d.constants = *constants;
      }
    }
  }
  session.CloseSession();
  return d;
}

char ArchitectureLetter(unsigned controllerKind) { return driver::ControllerKindName(controllerKind)[0]; }

const char* RecordingMethodName(driver::Encoding encoding) {
  switch (encoding) {
    case driver::Encoding::FM: return "FM";
    case driver::Encoding::MFM: return "MFM";
    case driver::Encoding::GCR: return "GCR";
  }
  return "E??";
}

std::string ParameterReport(unsigned controllerKind, unsigned biosType,
                            const driver::MediaConstants& m) {
  char text[96];
  std::snprintf(text, sizeof text, "A%c D%02X N%02X <%02X R%02X H%01X %s {%01X,%01X} 1%02X%02X I%01X",
                ArchitectureLetter(controllerKind), biosType & 0xFFu, unsigned{m.sizeCode},
                unsigned{m.cylinderShift}, driver::CodeOf(m.dataRate), unsigned{m.heads},
                RecordingMethodName(m.encoding), unsigned{m.driverByte32}, unsigned{m.driverByte33},
                unsigned{m.driverByte34}, unsigned{m.driverByte35}, unsigned{m.driverByte27});
  return text;
}

std::string MailBody(const std::string& shortGeometry, const std::string& parameterReport) {
  return std::string(kProgram) + " " + app::VersionLine() + " Format: " + shortGeometry + " " +
         parameterReport + " Format name: <Unknown>";
}

std::string EscapeForUrl(std::string_view text) {
  std::string out(text);
  // The order matters: "%" goes first so that the escapes below stay single.
  constexpr std::pair<std::string_view, std::string_view> kEscapes[] = {
      {"%", "%25"}, {" ", "%20"}, {"&", "%26"}, {"<", "%3C"},
      {">", "%3E"}, {"|", "%7C"}, {"?", "%3F"}, {"^", "%5E"},
  };
  // Each pass works on the result of the one before: "<00 R00" becomes "<00%20R00" and then
  // "%3C00%20R00".
  for (const auto& [from, to] : kEscapes) ReplaceAll(out, from, to);
  return out;
}

std::string MailAddress(const std::string& body) {
  // Only the body is escaped; escaping the finished address would also change the "?" that
  // separates the body from the recipient.
  return std::string("mailto:") + app::kSupportEmail + "?body=" + EscapeForUrl(body);
}

std::string AdviceLines(const AdviceTools& tools) {
  const std::string web = app::kMakerWebAddress;
  const std::string mail = app::kSupportEmail;
  return "• Get the latest version from " + web + ".\n"
         "• Check the drive specification (ED, HD, QD, DD, 40-track, 80-track).\n"
         "• Check the media (disk) - ED, HD, QD, DD, SD.\n"
         "• YOUR PC DRIVE MAY BE FAULTY. Check it using DOS/Windows.\n"
         "• Your PC drive may be out-of-alignment with the disks you're using.\n" +
         tools.installation + "\n" + tools.biosTypes + "\n" + tools.diskMap + " and send to " +
         mail + ".\n"
         "• Submit a request via " + web + ".\n"
         "• Try Platterix (" + app::kDiskToolWebAddress + ").\n"
         "• Contact " + mail + " for further help.";
}

DeductionReport ReportFor(const Detection& d, unsigned controllerKind, unsigned biosType) {
  DeductionReport r;
  r.detection = d;
  r.box.buttons = ui::Buttons::Ok;
  r.box.icon = ui::Icon::Information;
  r.box.parent = ui::Parent::None();
  r.box.caption = kSucceededCaption;

  constexpr const char* kUnknownLines =
      "This format is unknown - but still readable. You can read or\n"
      "write it using 'Read/Write' and selecting a custom format.\n";

  if (d.NewFormat()) {
    r.kind = DeductionReport::Kind::NewFormat;
    r.parameterReport = ParameterReport(controllerKind, biosType, d.constants);
    r.mailAddress = MailAddress(MailBody(d.shortGeometry, r.parameterReport));
    r.box.text = FormatLine(d) + "\n\n" + kUnknownLines +
                 "\n"
                 "YOU'VE DISCOVERED A NEW FORMAT!\n"
                 "Please register it so proper support can be added for it in\n"
                 "Sectorix - you'll get credit.\n"
                 "\n"
                 "Send the following information to " + app::kSupportEmail + ":\n"
                 "• Name of format (+ your name if you want credit)\n"
                 "• " + d.shortGeometry + " " + r.parameterReport + "\n";
  } else if (d.detected) {
    r.kind = DeductionReport::Kind::Detected;
    const std::string lines = d.CustomFormat()
                                  ? kUnknownLines
                                  : "This format is recognised. You can read, write, or re-format\n"
                                    "this disk using the normal Read/Write/Format options.\n";
    r.box.text = FormatLine(d) + "\n\n" + lines + "\nIf you have problems:\n" + AdviceLines();
  } else {
    r.kind = DeductionReport::Kind::NotDetected;
    r.box.caption = kCompleteCaption;
    r.box.text = "Unable to deduce format.\n\n" +
                 (d.driverReason.empty() ? "" : d.driverReason + "\n\n") + AdviceLines();
  }
  return r;
}

DeductionReport DeduceFormat(const std::string& devicePath, std::uint32_t clientTag,
                             bool slowStepRate) {
  const Detection d = DetectFormat(devicePath, clientTag, slowStepRate);
  unsigned kind = 0;
  unsigned bios = 0;
  if (d.NewFormat()) {
    // Asked only now that the session, and its hold on the drive, is gone.
    const driver::Client drive(devicePath);
    kind = drive.ControllerKind();
    bios = drive.BiosDriveType();
  }
  return ReportFor(d, kind, bios);
}

void TestDisk(const std::string& devicePath, std::uint32_t clientTag, bool slowStepRate) {
  const DeductionReport r = DeduceFormat(devicePath, clientTag, slowStepRate);
  ui::Ui& ui = ui::Current();
  // Whether a mail program took it is not reported: the box says what to send.
  if (r.kind == DeductionReport::Kind::NewFormat) ui.OpenUrl(r.mailAddress);
  ui.ShowMessage(r.box);
}

}  // namespace sx::diagnostics
