// The drives configuration: any text either fails with a line number or
// reads into settings that write and read back the same; and settings with
// any medium name write a text that reads back into them.
#include <algorithm>
#include <cstdint>
#include <string>

#include "emulator/config.h"
#include "fuzz/fuzz_support.h"

using namespace sx::emulator;
using sx::fuzz::Check;

namespace {

void CheckRoundTrip(const DrivesConfig& c, const char* what) {
  std::string error;
  const auto back = ParseDrivesConfig(FormatDrivesConfig(c), &error);
  Check(back.has_value() && *back == c, what);
}

// Settings drawn from the input; the medium names are what is left of it,
// cut at the first NUL for A: and the rest for B: (no file name holds NUL).
DrivesConfig ConfigFrom(sx::fuzz::Input in) {
  DrivesConfig c = DefaultDrivesConfig();
  const std::uint32_t bits = sx::fuzz::TakeNumber(in, 4);
  c.driverInstalled = bits & 1;
  c.controller = bits & 2 ? ControllerKind::NEC98 : ControllerKind::Standard;
  c.driverVersion = sx::fuzz::TakeNumber(in, 4);
  for (int i = 0; i < 2; ++i) {
    DriveConfig& d = c.drives[i];
    const unsigned b = bits >> (8 * (i + 1));
    d.present = b & 1;
    d.writeProtected = b & 2;
    d.notReady = b & 4;
    d.clock = b & 8;
    d.kind = static_cast<DriveKind>((b >> 4) % 5);
    d.biosType = static_cast<std::uint8_t>(sx::fuzz::TakeNumber(in, 1));
    d.format = sx::fuzz::TakeNumber(in, 4);
  }
  std::string names(in.begin(), in.end());
  const auto nul = names.find('\0');
  c.drives[0].medium = names.substr(0, nul);
  if (nul != std::string::npos) {
    c.drives[1].medium = names.substr(nul + 1);
    std::erase(c.drives[1].medium, '\0');
  }
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto parsed = ParseDrivesConfig(text, &error);
  if (parsed) {
    CheckRoundTrip(*parsed, "a configuration read writes and reads back the same");
  } else {
    Check(error.rfind("line ", 0) == 0, "a refused configuration names the line");
  }
  CheckRoundTrip(ConfigFrom(sx::fuzz::Bytes(data, size)), "any medium name reads back as written");
  return 0;
}
