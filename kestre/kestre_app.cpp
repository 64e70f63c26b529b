#include "kestre/kestre_app.h"

#include <csignal>

#include "app/wx/startup.h"
#include "kestre/core/command_line.h"
#include "kestre/core/settings.h"
#include "kestre/form1.h"
#include "kestre/program_actions.h"
#include "ui/last_resort.h"
#include "platform/file_names.h"

#include <wx/stdpaths.h>

namespace sx::kestre {

namespace {

volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void OnStopSignal(int signal) {
  gStopSignal = 1;
  // A second one ends the program at once.
  std::signal(signal, SIG_DFL);
}

}  // namespace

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
    CallAfter([this, form, line = CommandLineOf(args)] {
      commandLineExit_ = form->Logic().Start(line);
    });
    WatchStopSignals();
  } catch (...) {
    TellUnexpected(std::current_exception());
    return false;
  }
  return true;
}

int KestreApp::OnRun() {
  const int code = wxApp::OnRun();
  if (exitCode_ != 0) return exitCode_;
  if (gStopSignal != 0) return kExitCancelled;
  return code != 0 ? code : commandLineExit_;
}

void KestreApp::WatchStopSignals() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  stopSignals_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    // Closing is refused while a transfer runs, which is then asked to
    // stop; the next tick closes the window once it has.
    if (gStopSignal == 0) return;
    if (wxWindow* top = GetTopWindow()) top->Close();
  });
  stopSignals_.Start(100);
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
