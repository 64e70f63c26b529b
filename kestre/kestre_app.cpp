#include "kestre/kestre_app.h"

#include "app/wx/startup.h"
#include "kestre/core/settings.h"
#include "kestre/form1.h"
#include "kestre/program_actions.h"
#include "ui/last_resort.h"
#include "platform/file_names.h"

#include <wx/stdpaths.h>

namespace sx::kestre {

std::filesystem::path ProgramSettingsFile() {
  const std::filesystem::path program =
      platform::FsPath(wxStandardPaths::Get().GetExecutablePath().utf8_string());
  return SettingsFile(program.parent_path(), UserSettingsFolder());
}

bool KestreApp::OnInit() {
  app::StartDesktopProgram(*this, ui_, kMainTitle);
  try {
    auto* form = new Form1(ProgramSettingsFile());
    form->Logic().SetActions(ProgramActions(*form));
    std::vector<std::string> args = app::ProgramArguments(*this);
    if (!args.empty()) args.erase(args.begin());
    form->Show();
    // Once the loop runs, so that a read or write from the command line can
    // close the window and end the program.
    CallAfter([form, line = CommandLineOf(args)] { form->Logic().Start(line); });
  } catch (...) {
    TellUnexpected(std::current_exception());
    return false;
  }
  return true;
}

int KestreApp::OnRun() {
  const int code = wxApp::OnRun();
  return exitCode_ != 0 ? exitCode_ : code;
}

bool KestreApp::OnExceptionInMainLoop() {
  TellUnexpected(std::current_exception());
  // The main loop too, should the failure be in a dialog's own loop.
  ExitMainLoop();
  return false;
}

void KestreApp::TellUnexpected(std::exception_ptr failure) {
  exitCode_ = 1;
  ui_.ShowMessage({kMainTitle,
                   "Kestre stopped on an unexpected error: " + ui::UnexpectedFailureText(failure),
                   ui::Buttons::Ok, ui::Icon::Error, {}, true, ui::Parent::None()});
}

int KestreApp::OnExit() {
  app::EndDesktopProgram();
  return wxApp::OnExit();
}

}  // namespace sx::kestre
