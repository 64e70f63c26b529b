#include "wizard/wizard_app.h"

#include "wizard/program_icon.h"

#if !defined(_WIN32)
#include "emulator/install.h"
#endif

#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace sx::wizard {

std::vector<std::string> SoundFolders() {
  const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
  std::vector<std::string> folders = {exe.GetPath().utf8_string()};
  wxFileName shared(exe.GetPath(), wxEmptyString);
  shared.RemoveLastDir();
  shared.AppendDir("share");
  shared.AppendDir("sectorix");
  folders.push_back(shared.GetPath().utf8_string());
  return folders;
}

WizardApp::WizardApp() = default;

WizardApp::~WizardApp() {
  program_.reset();
  ui::SetCurrent(nullptr);
}

bool WizardApp::OnInit() {
#if !defined(_WIN32)
  // Away from Windows the device paths reach the emulated drives.
  emulator::InstallEmulatedDrives();
#endif
  SetAppDisplayName("Sectorix Wizard");
  ui_.SetProgramIcons(ProgramIcons());
  ui_.SetSoundFolders(SoundFolders());
  ui::SetCurrent(&ui_);

  program_ = std::make_unique<WizardProgram>(OpenDefaultStore());
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(argv[i].utf8_string());
  program_->Run(args);
  return true;
}

}  // namespace sx::wizard
