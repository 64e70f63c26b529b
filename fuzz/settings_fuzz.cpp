// The wizard's settings file on any bytes: loading never faults, and the
// settings loaded save and load again the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>

#include "fuzz/fuzz_support.h"
#include "tests/support/files.h"
#include "app/wx/config_store.h"
#include "wizard/settings.h"

#include <wx/app.h>
#include <wx/init.h>

using namespace sx::wizard;
using sx::fuzz::Check;

namespace {

template <class Settings>
auto Fields(Settings& s) {
  return std::tie(s.restoreOnStartup, s.saveOnExit, s.displayFormatWarning, s.displayIntroWarning,
                  s.operation, s.diagFunction, s.drive, s.formatId, s.formatNameIndex, s.fileName,
                  s.fileLayout, s.skipBadSectors, s.markBadSectors, s.slowStepRate,
                  s.autoDetectFormat, s.verifyWhileFormat);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // With no variables set, expanding a text leaves it as stored, so that a
  // second load sees what the first one did.
  ::clearenv();
  // An application object, as the wizard has: the store looks up the
  // standard folders, which asserts without one.
  wxApp::SetInstance(new wxAppConsole);
  static wxInitializer toolkit;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& folder = sx::fuzz::ScratchFolder();
  const std::string in = (folder / "in.ini").string();
  const std::string out = (folder / "out.ini").string();
  sx::support::WriteFileBytes(in, sx::fuzz::Bytes(data, size));
  std::filesystem::remove(out);

  WizardSettings loaded(sx::app::OpenFileStore(in));
  {
    WizardSettings saved(sx::app::OpenFileStore(out));
    Fields(saved) = Fields(loaded);
    saved.restoreOnStartup = true;
    saved.saveOnExit = true;
  }
  WizardSettings again(sx::app::OpenFileStore(out));
  again.restoreOnStartup = loaded.restoreOnStartup;
  again.saveOnExit = loaded.saveOnExit;
  Check(Fields(again) == Fields(loaded), "settings save and load again the same");
  return 0;
}
