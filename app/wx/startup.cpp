#include "app/wx/startup.h"

#include <memory>

#include "app/wx/program_icon.h"
#include "platform/device_io.h"
#include "ui/safe_output.h"

#if defined(SECTORIX_KERNEL_DRIVES)
#include "kernelfd/install.h"
#elif defined(SECTORIX_EMULATED_DRIVES)
#include "emulator/install.h"
#endif

#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace sx::app {

namespace {

// What a desktop program writes to its terminal (the emulated drives'
// reports) is escaped as the command-line programs' output is.
std::unique_ptr<ui::SafeStandardStreams>& SafeStreams() {
  static std::unique_ptr<ui::SafeStandardStreams> streams;
  return streams;
}

}  // namespace

void StartDesktopProgram(wxApp& app, ui::WxUi& ui, const std::string& displayName) {
  if (!SafeStreams()) SafeStreams() = std::make_unique<ui::SafeStandardStreams>();
#if defined(SECTORIX_KERNEL_DRIVES)
  // The emulated drives, or the real ones through the kernel's floppy driver.
  kernelfd::InstallDrives();
#elif defined(SECTORIX_EMULATED_DRIVES)
  // A build without the floppy driver: the device paths reach the emulated drives.
  emulator::InstallEmulatedDrives();
#endif
  platform::QuietDriveErrors();
  app.SetAppDisplayName(wxString::FromUTF8(displayName));
  ui.SetProgramIcons(ProgramIcons());
  ui.SetSoundFolders(SoundFolders());
  ui::SetCurrent(&ui);
}

void EndDesktopProgram() {
  ui::SetCurrent(nullptr);
  SafeStreams().reset();
}

std::vector<std::string> ProgramArguments(const wxApp& app) {
  std::vector<std::string> args;
  for (int i = 0; i < app.argc; ++i) args.push_back(app.argv[i].utf8_string());
  return args;
}

std::vector<std::string> SoundFolders() {
  const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
  std::vector<std::string> folders = {exe.GetPath().utf8_string()};
  // Goes up from the program's folder and down again: /usr/bin gives /usr/share/sectorix.
  wxFileName shared(exe.GetPath(), wxEmptyString);
  shared.RemoveLastDir();
  shared.AppendDir("share");
  shared.AppendDir("sectorix");
  folders.push_back(shared.GetPath().utf8_string());
  return folders;
}

}  // namespace sx::app
