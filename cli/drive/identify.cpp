// sectorix-drive identify: what the driver reports for the disk in a drive,
// asked through the platform layer as a program would ask it; as text or as
// JSON.
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/drive/verbs.h"
#include "driver/client.h"
#include "formats/catalog.h"
#include "emulator/install.h"
#include "emulator/requests.h"
#include "platform/device_io.h"

namespace sx::cli::drive {

namespace {

using Json = nlohmann::ordered_json;

// The number is there in either case; the system's message follows in parentheses only when one is
// found. Inserts are ignored because no arguments are passed to fill them.
std::string ErrorText(std::uint32_t error) {
  char text[256] = {};
  std::string s = "error " + std::to_string(error);
  if (platform::Io().FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                    error, 0, text, sizeof text) > 0) {
    // System messages usually end in a line break, which would push the closing parenthesis onto
    // the next line.
    std::string t(text);
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    s += " (" + t + ")";
  }
  return s;
}

// Whatever is neither FM nor MFM is named GCR, so a new encoding needs its own test here.
const char* EncodingText(Encoding encoding) {
  if (encoding == Encoding::FM) return "FM";
  if (encoding == Encoding::MFM) return "MFM";
  return "GCR";
}

// One geometry request: the geometry, else the error; for the custom format
// the shape the media constants give.
struct Answer {
  // When false, only `error` has meaning and the geometry is all zeros.
  bool ok = false;
  DISK_GEOMETRY geometry{};
  std::string error;
  // Stays false for a format with an identifier of its own, and also when the request for the
  // constants fails; that failure does not spoil the geometry answer.
  bool haveConstants = false;
  MediaConstants constants{};
};

// Used for both views: the result depends on whether the caller holds extended access at the time,
// not on an argument.
Answer AskGeometry(const driver::Client& drive) {
  Answer a;
  const std::optional<DISK_GEOMETRY> geometry = drive.DriveGeometry();
  a.ok = geometry.has_value();
  if (!a.ok) {
    // Read straight after the failed request, before another one can replace the error.
    a.error = ErrorText(drive.LastError());
    return a;
  }
  a.geometry = *geometry;
  if (a.geometry.MediaType != kCustomFormat) return a;
  const std::optional<MediaConstants> constants = drive.GetMediaConstants();
  a.haveConstants = constants.has_value();
  if (a.haveConstants) a.constants = *constants;
  return a;
}

// Within extended access, with format deduction as asked and put back after;
// none when the driver is not installed.
std::optional<Answer> AskExtended(const driver::Client& drive, bool deduce) {
  // Declared before the deduction switch and so destroyed after it: the switch is put back while
  // extended access is still held. The answer is complete before either is undone.
  driver::ExtendedAccess extended(drive, kDriveToolClientTag);
  if (!extended.Begun()) return std::nullopt;
  driver::Switch deduction(drive, driver::Switch::Which::FormatDeduction, deduce);
  return AskGeometry(drive);
}

// Cylinders/heads/sectors per track x bytes per sector: 80 cylinders, 2 heads, 18 sectors of 512
// bytes give "80/2/18x512".
std::string Shape(const DISK_GEOMETRY& g) {
  return std::to_string(g.Cylinders.QuadPart) + "/" + std::to_string(g.TracksPerCylinder) + "/" +
         std::to_string(g.SectorsPerTrack) + "x" + std::to_string(g.BytesPerSector);
}

// "<drive>: <how>: <identifier>, <shape>" or its error, and the constants.
void ShowAnswer(Context& c, char drive, const char* how, const Answer& a) {
  c.out << drive << ": " << how << ": ";
  if (!a.ok) {
    c.out << a.error << "\n";
    return;
  }
  c.out << FormatText(static_cast<std::uint32_t>(a.geometry.MediaType)) << ", " << Shape(a.geometry)
        << "\n";
  // The braces around the size code make it print as a number even if its field is a byte type,
  // which a stream would show as a character.
  if (a.haveConstants)
    c.out << "    size code " << unsigned{a.constants.sizeCode} << ", rate code "
          << CodeOf(a.constants.dataRate) << ", " << EncodingText(a.constants.encoding)
          << (a.constants.cylinderShift ? ", double step" : "") << "\n";
}

// A failed request becomes an object with "error" alone, so a reader can test for that key;
// "constants" appears only when they were obtained.
Json AnswerJson(const Answer& a) {
  if (!a.ok) return Json{{"error", a.error}};
  // Copied out: the record is packed, its fields not aligned for references.
  const DISK_GEOMETRY& g = a.geometry;
  const std::int64_t cylinders = g.Cylinders.QuadPart;
  const std::uint32_t heads = g.TracksPerCylinder, sectors = g.SectorsPerTrack,
                      bytes = g.BytesPerSector;
  Json j{{"format", HexText(g.MediaType)},
         {"formatName", std::string(formats::FormatKey(static_cast<std::uint32_t>(g.MediaType)))},
         {"cylinders", cylinders},
         {"heads", heads},
         {"sectorsPerTrack", sectors},
         {"bytesPerSector", bytes}};
  if (a.haveConstants)
    j["constants"] = Json{{"sizeCode", a.constants.sizeCode},
                          {"rateCode", CodeOf(a.constants.dataRate)},
                          {"encoding", EncodingText(a.constants.encoding)},
                          {"doubleStep", a.constants.cylinderShift != 0}};
  return j;
}

struct Args {
  std::string drive;
  bool deduce = false;
  bool json = false;
};

// Only a failed open fails the command. A geometry request that fails, say for want of a disk, is
// part of the report and still ends in kExitOk.
int Identify(Context& c, const Args& args) {
  const char drive = DriveOf(args.drive);
  InstallEmulatedDrives();
  driver::Client client(platform::DevicePath(drive));
  if (!client.Open(driver::OpenMode::Query))
    return c.Fail(client.Path() + ": " + ErrorText(client.LastError()));
  // Asked before extended access begins, so it shows what a program that never asks for that
  // access gets.
  const Answer standard = AskGeometry(client);
  const std::optional<Answer> extended = AskExtended(client, args.deduce);
  // Closing waits until AskExtended has returned, since its guards still use the client when they
  // are destroyed.
  client.Close();
  if (args.json) {
    // "extended" is null when the driver is not installed, which differs from an object with
    // "error", where the driver was there but the request failed.
    const Json doc{{"drive", std::string(1, drive) + ":"},
                   {"standard", AnswerJson(standard)},
                   {"extended", extended ? AnswerJson(*extended) : Json(nullptr)}};
    c.out << doc.dump(2) << "\n";
    return kExitOk;
  }
  ShowAnswer(c, drive, "standard driver view", standard);
  if (extended) {
    ShowAnswer(c, drive, "in extended access", *extended);
  } else {
    c.out << drive << ": the driver is not installed\n";
  }
  return kExitOk;
}

VerbRun Define(CLI::App& app) {
  auto args = std::make_shared<Args>();
  AddDriveArg(app, args->drive);
  app.add_flag("--deduce", args->deduce, "let the driver work out a uniform disk of no known format");
  app.add_flag("--json", args->json, "as JSON");
  return [args](Context& c) { return Identify(c, *args); };
}

}  // namespace

const Verb kIdentify{"identify", "show what the driver reports for the disk in a drive",
                     "sectorix-drive identify A: --deduce", Define};

}  // namespace sx::cli::drive
