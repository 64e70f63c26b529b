// Memory figures: the peak resident memory of whole sectorix processes, as
// the kernel accounts it to each (ru_maxrss from wait4).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/processes.h"

namespace sx::bench {
namespace {

// A geometry far beyond any floppy, to show what grows with the disk.
constexpr const char* kLargeGeometry = "255/2/128x1024";
// 66,846,720 bytes, or 63.75 MiB, which the table's row name rounds to 63.8. It has to agree with
// kLargeGeometry, since the file of this size is converted under that geometry.
constexpr std::size_t kLargeBytes = 255ull * 2 * 128 * 1024;

// Repeats one 64 KiB block, so that the benchmark itself never holds the large image in memory.
// The count of 251 restarts with each block.
void WritePattern(const std::string& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::vector<char> block(1 << 16);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i % 251);
  // The last block is cut to what is left: 100000 bytes are written as 65536 and then 34464.
  for (std::size_t done = 0; done < bytes; done += block.size())
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), bytes - done)));
  if (!out) Fail("cannot write " + path);
}

}  // namespace

void MemorySection() {
  const Disk& disk = kDos144;
  DiskInDrive drive(disk);
  const std::string out = drive.File("out.img"), large = drive.File("large.img");
  const std::string imd = drive.File("out.imd");
  WritePattern(large, kLargeBytes);
  std::vector<std::string> largeConvert = ConvertWords(disk, large, out);
  largeConvert.insert(largeConvert.end(), {"--geometry", kLargeGeometry});
  struct Case {
    std::string name;
    std::vector<std::string> words;
  };
  // An empty word list stands for /bin/true. The help row has to be the first with words, because
  // the loop takes its peak as the base of the last column.
  const Case cases[] = {
      {"/bin/true (the floor)", {}},
      {"help (nothing to do)", {"help"}},
      {"read 1.44 MB", ReadWords(disk, out)},
      {"read 1.44 MB x.imd", {"read", "A:", imd, "--format", disk.IdText()}},
      {"write 1.44 MB", WriteWords(disk, drive.Source())},
      {"format 1.44 MB", FormatWords(disk)},
      {"convert 1.44 MB", ConvertWords(disk, drive.Source(), out)},
      {"convert 63.8 MB (" + std::string(kLargeGeometry) + ")", largeConvert},
  };
  std::printf(
      "\nMemory: peak resident memory of a whole sectorix process (its ru_maxrss), started\n"
      "through the small peak_rss helper so that no larger parent's size is counted; the\n"
      "helper's own floor is the /bin/true row. In this build the emulated drive lives in\n"
      "the process, so read, write and format include the medium it holds, and convert\n"
      "the medium of drive A:, which it asks for the format's geometry. 'above help' is\n"
      "the growth over the program with nothing to do.\n\n");
  std::printf("%-36s %9s %11s\n", "sectorix", "peak MiB", "above help");
  long help = 0;
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), c.words.empty() ? "/bin/true" : SectorixProgram());
    const long peak = PeakKiB(words, drive.File("peak.txt"));
    // The floor row has no "above help" figure, and leaving here keeps its peak from becoming the
    // base.
    if (c.words.empty()) {
      std::printf("%-36s %9.1f\n", c.name.c_str(), peak / 1024.0);
      continue;
    }
    // Peaks are in KiB. With help at 6144 and a read at 9216, the read's row shows 9.0 MiB and 3.0
    // above help.
    if (help == 0) help = peak;
    std::printf("%-36s %9.1f %11.1f\n", c.name.c_str(), peak / 1024.0, (peak - help) / 1024.0);
  }
}

}  // namespace sx::bench
