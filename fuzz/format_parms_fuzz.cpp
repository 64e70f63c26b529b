// kestre's FormatParms.ini on any bytes (it is read from the current folder,
// which may be a stranger's): loading never faults and leaves choices the
// lists have; choices read from the file save and read back the same, and a
// file that is refused is rewritten with the defaults, which read back.
#include <array>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kestre/core/formatter_choices.h"
#include "tests/support/files.h"

using namespace sx::kestre;
using sx::fuzz::Check;

namespace {

struct Chosen {
  std::string name;
  int drive = 0;
  std::array<int, kFormatterListCount> positions{};
  bool operator==(const Chosen&) const = default;
};

Chosen Of(const FormatterChoices& c) {
  Chosen out{c.DiskName(), c.DriveOption(), {}};
  for (std::size_t k = 0; k < kFormatterListCount; ++k) {
    const auto list = static_cast<FormatterList>(k);
    out.positions[k] = c.Position(list);
    Check(out.positions[k] >= 0 &&
              static_cast<std::size_t>(out.positions[k]) < FormatterListItems(list).size(),
          "every list's choice is one of its items");
  }
  Check(!DriveOptionCaption(out.drive).empty(), "the drive is A: or B:");
  Check(c.Params().diskName.size() == 10, "a run's disk name is ten characters");
  return out;
}

// The choices `path` gives to a formatter whose warnings stay quiet.
Chosen Load(const std::string& path, bool* taken) {
  std::string drive = "A:";
  FormatterChoices choices(drive);
  choices.SetWarnings(false);
  *taken = choices.LoadFormatParms(path);
  return Of(choices);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& folder = sx::fuzz::ScratchFolder();
  const std::string in = (folder / "in.ini").string();
  const std::string out = (folder / "out.ini").string();
  sx::support::WriteFileBytes(in, sx::fuzz::Bytes(data, size));

  bool taken = false;
  const Chosen first = Load(in, &taken);
  if (!taken) {
    // Refused: the file now holds the defaults, which are taken as they are.
    bool again = false;
    Check(Load(in, &again) == first && again, "a refused file is rewritten with the defaults");
    return 0;
  }
  {
    std::string drive;
    FormatterChoices saved(drive);
    saved.SetWarnings(false);
    Check(saved.LoadFormatParms(in), "a file taken once is taken again");
    Check(saved.SaveFormatParms(out), "choices save");
  }
  bool again = false;
  Check(Load(out, &again) == first && again, "choices save and read back the same");
  return 0;
}
