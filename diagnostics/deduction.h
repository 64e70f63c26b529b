// Test disk: the driver works out the format of the disk in the drive during
// the geometry query of a session that allows deduction; this tells the user
// what it found. A format outside the catalog also gets a mail to the maker,
// pre-filled with the parameters the driver found, so the format can be added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver/requests.h"
#include "platform/win32_types.h"
#include "ui/ui.h"

namespace sx::diagnostics {

// What the detection found, with the session closed again.
struct Detection {
  // The query succeeded and reported tracks.
  bool detected = false;
  DISK_GEOMETRY geometry{};
  // The geometry under the first name of its identifier.
  std::string description;
  // Only for the uniform custom format: "80/2/18x512" and the driver's
  // parameters (defaults when the request was refused).
  std::string shortGeometry;
  bool haveParameters = false;
  driver::MediaConstants constants = driver::DefaultMediaConstants();
  // Nothing detected: why, when the driver said so in words of its own
  // (a kernel floppy driver that reads no sector IDs); else empty.
  std::string driverReason;

  bool CustomFormat() const { return detected && geometry.MediaType == driver::kCustomFormat; }
  // Case A: a new format, reported with its parameters and a mail.
  bool NewFormat() const { return CustomFormat() && haveParameters; }
};

// Opens a session with extended access and deduction allowed, queries the
// geometry under the busy cursor and, for the custom format, the media
// constants; closes the session, which restores the driver's switches.
// `clientTag` is the caller's name for itself to the driver, `slowStepRate`
// the setting the session steps the head with.
Detection DetectFormat(const std::string& devicePath, std::uint32_t clientTag,
                       bool slowStepRate = false);

// "U", "S" or "N" from GetControllerKind's result.
char ArchitectureLetter(unsigned controllerKind);
// "FM", "MFM", "GCR"; "E??" for anything else.
const char* RecordingMethodName(driver::Encoding encoding);

// "AS D04 N02 <00 R00 H2 MFM {0,1} 10101 I1".
std::string ParameterReport(unsigned controllerKind, unsigned biosType,
                            const driver::MediaConstants& constants);
// "Sectorix v2.2c Format: <geometry> <report> Format name: <Unknown>".
std::string MailBody(const std::string& shortGeometry, const std::string& parameterReport);
// The body made fit for a mailto URL: "%" first, so that the escapes added
// later are not escaped again, then " & < > | ? ^". Nothing else changes.
std::string EscapeForUrl(std::string_view text);
// "mailto:<support>?body=<escaped body>".
std::string MailAddress(const std::string& body);

// The three things to try that are tools of the program, in its own words;
// the defaults are the wizard's menus. The disk map's line goes on with
// where to send the map.
struct AdviceTools {
  std::string installation = "• Try Diag/Test installation to make sure the driver is installed.";
  std::string biosTypes = "• Try Diag/Test BIOS drive types and correct the BIOS if incorrect.";
  std::string diskMap = "• Try Diag/Get disk map";
};

// The eleven things to try, one per line, without a final line break.
std::string AdviceLines(const AdviceTools& tools = {});

inline constexpr const char* kSucceededCaption = "Testing Succeeded";
inline constexpr const char* kCompleteCaption = "Testing Complete";

struct DeductionReport {
  enum class Kind {
    NewFormat,    // custom format with its parameters: box and mail
    Detected,     // a catalog format, or custom without parameters
    NotDetected,  // nothing: the advice
  };
  Kind kind = Kind::NotDetected;
  Detection detection;
  ui::MessageBox box;
  // NewFormat only.
  std::string parameterReport;
  std::string mailAddress;
};

// The report of a detection. `controllerKind` and `biosType` are only read
// for a new format.
DeductionReport ReportFor(const Detection& detection, unsigned controllerKind, unsigned biosType);

// The detection, then (for a new format only, with the session closed) the
// controller kind and BIOS drive type, and the report. Shows nothing but the
// busy cursor.
DeductionReport DeduceFormat(const std::string& devicePath, std::uint32_t clientTag,
                             bool slowStepRate = false);

// Test disk: the report shown, the mail handed to the user's mail program
// first for a new format. The mail goes through the ui's URL opening,
// never through a command processor.
void TestDisk(const std::string& devicePath, std::uint32_t clientTag, bool slowStepRate = false);

}  // namespace sx::diagnostics
