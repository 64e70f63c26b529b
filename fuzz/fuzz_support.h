// What the fuzz harnesses share: a scratch folder of their own, a check
// that stops the run with a message libFuzzer records, and the input cut
// into words.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace sx::fuzz {

using Input = std::span<const std::uint8_t>;

inline Input Bytes(const std::uint8_t* data, std::size_t size) { return {data, size}; }

// A property that must hold for every input; a failure is a finding.
inline void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// A folder for this process's files, made once, in memory where the system
// offers it, and removed when the process ends.
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/sx-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

// The input as words separated by NUL bytes, as a program's arguments.
inline std::vector<std::string> Words(Input in) {
  std::vector<std::string> words(1);
  for (std::uint8_t b : in) {
    if (b == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(b));
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

// The first `n` bytes as a little-endian number, taken off the input.
inline std::uint32_t TakeNumber(Input& in, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n && !in.empty(); ++i) {
    v |= std::uint32_t{in[0]} << (8 * i);
    in = in.subspan(1);
  }
  return v;
}

}  // namespace sx::fuzz
