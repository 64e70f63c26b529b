// Raw sector images of every format the driver knows, and of every size
// near it: an image of the right size becomes a medium that gives its image
// back and is identified as its format; any other size is refused.
// (Media in ImageDisk files are imd_fuzz's.)
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "emulator/identify.h"
#include "emulator/medium.h"
#include "emulator/physical_formats.h"
#include "fuzz/fuzz_support.h"

using namespace sx::emulator;
using sx::fuzz::Check;

namespace {

constexpr DriveKind kKinds[] = {DriveKind::k35HD, DriveKind::k35DD, DriveKind::k525HD,
                                DriveKind::k525DD40, DriveKind::k8inch};

}  // namespace

// Input: format index (2 bytes), size difference (2 bytes, signed), then the
// first bytes of the image; the rest of it is the format's fill byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sx::fuzz::Input in = sx::fuzz::Bytes(data, size);
  const auto formats = PhysicalFormats();
  const PhysicalFormat& f = formats[sx::fuzz::TakeNumber(in, 2) % formats.size()];
  const auto delta = static_cast<std::int16_t>(sx::fuzz::TakeNumber(in, 2));
  const std::int64_t length = static_cast<std::int64_t>(f.TotalBytes()) + delta;
  if (length < 0) return 0;
  std::vector<std::uint8_t> image(static_cast<std::size_t>(length), f.fill);
  std::copy_n(in.begin(), std::min(in.size(), image.size()), image.begin());

  std::string error;
  const auto medium = MediumFromRaw(image, f, &error);
  Check(medium.has_value() == (delta == 0), "only an image of the format's size is taken");
  if (!medium) {
    Check(!error.empty(), "a refused image says why");
    return 0;
  }
  Check(FitsRaw(*medium, f), "a raw image's medium fits its format");
  // The image comes back, but for slots no sector fills (a single-density
  // track 0 holds fewer sectors than the image has room for): what comes
  // back makes the same medium again.
  const std::vector<std::uint8_t> back = RawFromMedium(*medium, f);
  Check(back.size() == image.size(), "a raw image's medium gives an image of its size");
  const auto again = MediumFromRaw(back, f);
  Check(again && RawFromMedium(*again, f) == back, "a raw image's medium gives the image back");
  // A drive that may read the format finds the medium's own.
  for (DriveKind kind : kKinds) {
    const FormatRules rules{kind, true, true, 0xFFFFFFFFu};
    const auto found = IdentifyMedium(*medium, rules);
    if (FormatAllowed(rules, f)) Check(found && found->id == f.id, "a raw medium is identified as its format");
  }
  return 0;
}
