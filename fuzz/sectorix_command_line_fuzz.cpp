// The sectorix command line on any words, parsed as the program parses it:
// help, a command to run, or bad usage that says why and where the help is;
// never a fault, an exception or another exit code.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/command.h"
#include "fuzz/fuzz_support.h"

using namespace sx::cli;
using sx::fuzz::Check;

namespace {

bool Named(const std::string& chosen) {
  for (const Command* c : Commands())
    if (chosen == c->name) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = sx::fuzz::Words(sx::fuzz::Bytes(data, size));
  CommandLine line("sectorix", "about", "footer");
  Setup setup;
  std::vector<Runner> runners;
  for (const Command* c : Commands())
    runners.push_back(c->define(line.Add(c->name, c->summary, c->example), setup));

  std::ostringstream out, err;
  const auto stop = line.Parse(args, out, err);
  if (!stop) {
    Check(Named(line.Chosen()), "a parsed command line names one of the commands");
    Check(err.str().empty(), "a command line that parses says nothing wrong");
    return 0;
  }
  Check(*stop == kExitOk || *stop == kExitUsage, "the parse stops only for help or bad usage");
  if (*stop == kExitOk) {
    Check(!out.str().empty() && err.str().empty(), "help is printed");
  } else {
    const std::string said = err.str();
    Check(said.rfind("sectorix: ", 0) == 0 && said.find("\nTry 'sectorix help") != std::string::npos,
          "bad usage says why and where the help is");
  }
  return 0;
}
