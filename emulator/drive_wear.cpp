// The reads of weak sectors, counted in a file beside the configuration so
// that every process meets the same marginal sector: it fails its first reads
// whichever program makes them, and reads from then on.
#include <map>
#include <sstream>
#include <tuple>

#include "emulator/drive_state.h"
#include "emulator/media_file.h"
#include "platform/whole_file.h"

namespace sx::emulator {

namespace {

using Key = std::tuple<unsigned, unsigned, unsigned>;  // cylinder, head, record

constexpr std::size_t kMaxReadsBytes = 1 << 20;

// "C/H/R reads" lines; anything else in the file is ignored.
std::map<Key, std::uint32_t> LoadReads(const std::string& path) {
  std::map<Key, std::uint32_t> reads;
  // Lines of a disk's sectors at most; a missing or larger file counts none.
  const platform::Result<std::string> text = platform::ReadWholeFile(path, kMaxReadsBytes);
  if (!text) return reads;
  std::istringstream in(*text);
  unsigned c = 0, h = 0, r = 0;
  std::uint32_t n = 0;
  char slash1 = 0, slash2 = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    if (fields >> c >> slash1 >> h >> slash2 >> r >> n && slash1 == '/' && slash2 == '/')
      reads[{c, h, r}] = n;
  }
  return reads;
}

std::string ReadsText(const std::map<Key, std::uint32_t>& reads) {
  std::string text;
  for (const auto& [key, n] : reads) {
    const auto [c, h, r] = key;
    text += std::to_string(c) + "/" + std::to_string(h) + "/" + std::to_string(r) + " " +
            std::to_string(n) + "\n";
  }
  return text;
}

}  // namespace

bool EmulatedDrives::Impl::WeakReadFails(const DriveState& d, const WeakSector& weak) {
  const std::string path = WeakReadsPath(Path(), d.Letter());
  std::map<Key, std::uint32_t> reads = LoadReads(path);
  std::uint32_t& n = reads[{weak.cylinder, weak.head, weak.record}];
  if (n >= weak.failures) return false;
  ++n;
  const std::string text = ReadsText(reads);
  if (const platform::Status done = platform::ReplaceWholeFile(path, text); !done)
    Report(path + ": " + done.text() + "; the weak sector's reads are not counted");
  return true;
}

}  // namespace sx::emulator
