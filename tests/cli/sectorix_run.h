// `sectorix` run in the test's process as a shell runs it: its arguments,
// `input` as what is typed, the console's plain options; what it wrote and
// how it ended.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/sectorix/sectorix.h"

namespace sx::cli::test {

struct Outcome {
  int code = -1;
  std::string out, err;
};

// Whether `text` holds `part`: the tests' question of what a program said.
inline bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

inline Outcome RunSectorix(const std::vector<std::string>& args, const std::string& input = {}) {
  std::ostringstream out, err;
  std::istringstream in(input);
  Outcome r;
  r.code = Main(args, out, err, in, ui::ConsoleOptions{});
  r.out = out.str();
  r.err = err.str();
  return r;
}

}  // namespace sx::cli::test
