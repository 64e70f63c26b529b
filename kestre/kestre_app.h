// The application object of kestre: the main window, started on the
// command line once the event loop runs, its settings file beside the
// program or in the user's configuration folder.
#pragma once

#include <exception>
#include <filesystem>
#include <string>

// Project headers with Win32 types first: wx defines TRUE and FALSE.
#include "ui/wx/wx_ui.h"

#include <wx/app.h>
#include <wx/timer.h>

namespace sx::kestre {

class KestreApp : public wxApp {
 public:
  bool OnInit() override;
  int OnRun() override;
  int OnExit() override;
  // What escapes an event is told and ends the program with status 1.
  bool OnExceptionInMainLoop() override;

 private:
  void TellUnexpected(std::exception_ptr failure);

  // SIGINT and SIGTERM close the main window, which stops a transfer under
  // way as its Abort does; looked for by a timer, since a signal handler
  // may only set a flag.
  void WatchStopSignals();

  ui::WxUi ui_;
  wxTimer stopSignals_;
  int exitCode_ = 0;
  int commandLineExit_ = 0;
};

// Where the program keeps "Kestre Win.ini".
std::filesystem::path ProgramSettingsFile();

}  // namespace sx::kestre
