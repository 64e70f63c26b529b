// The wizard's command line on any words: it runs or says why not, and only
// the format-warning switches change a setting.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "wizard/command_line.h"

#include <wx/init.h>
#include <wx/string.h>

using namespace sx::wizard;
using sx::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static wxInitializer toolkit;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // As the program hands them over: the toolkit's text of each word, in
  // UTF-8 (a word that is not UTF-8 arrives empty).
  std::vector<std::string> args{"sectorix-wizard"};
  for (const std::string& w : sx::fuzz::Words(sx::fuzz::Bytes(data, size)))
    args.push_back(wxString::FromUTF8(w).utf8_string());
  WizardSettings settings(nullptr);
  settings.displayFormatWarning = (size & 1) != 0;
  const bool before = settings.displayFormatWarning;
  const CommandLineResult r = ParseCommandLine(args, settings);
  if (!r.run) Check(!r.output.empty(), "a command line that stops the wizard says why");
  if (r.run && settings.displayFormatWarning != before) {
    bool switched = false;
    for (const std::string& a : args) switched |= a.find('w') != std::string::npos || a.find('W') != std::string::npos;
    Check(switched, "only a warning switch changes the format warning");
  }
  return 0;
}
