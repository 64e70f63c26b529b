// The rescue map: any text either fails with a line number or reads into a
// map that writes within its disk's bound and reads back the same.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "rescue/rescue_map.h"

using namespace sx::rescue;
using sx::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto map = ParseRescueMap(text, error);
  if (!map) {
    Check(error.rfind("line ", 0) == 0, "a refused map names the line");
    return 0;
  }
  const std::string written = RescueMapText(*map);
  Check(written.size() <= RescueMapBound(map->geometry), "a map written fits its disk's bound");
  const auto back = ParseRescueMap(written, error);
  Check(back.has_value() && *back == *map, "a map read writes and reads back the same");
  return 0;
}
