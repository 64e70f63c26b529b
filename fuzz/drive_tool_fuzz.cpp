// The sectorix-drive command line on any words, run in a folder of its own:
// every command ends with 0, 1 or 2, and says why when it fails. Words that
// name another folder are left out, so that nothing outside is touched.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/drive/drive_tool.h"
#include "emulator/drives.h"
#include "fuzz/fuzz_support.h"

using sx::fuzz::Check;

namespace {

bool StaysInTheFolder(const std::string& word) {
  return word.find('/') == std::string::npos && word != "." && word != "..";
}

void Empty(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto& folder = sx::fuzz::ScratchFolder();
  if (::chdir(folder.c_str()) != 0) std::abort();
  ::setenv("SECTORIX_DRIVES", (folder / "drives.conf").c_str(), 1);
  ::unsetenv("SECTORIX_TRACE");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = sx::fuzz::Words(sx::fuzz::Bytes(data, size));
  for (const std::string& a : args)
    if (!StaysInTheFolder(a)) return 0;
  std::ostringstream out, err;
  const int code = sx::cli::RunDriveTool(args, out, err);
  Check(code == 0 || code == 1 || code == 2, "sectorix-drive ends with 0, 1 or 2");
  if (code != 0) Check(err.str().rfind("sectorix-drive: ", 0) == 0, "a failed command says why");
  sx::emulator::TheEmulatedDrives().Forget();
  Empty(sx::fuzz::ScratchFolder());
  return 0;
}
