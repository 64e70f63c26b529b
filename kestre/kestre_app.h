// The application object of kestre: the main window, started on the
// command line once the event loop runs, its settings file beside the
// program or in the user's configuration folder.
#pragma once

#include <filesystem>
#include <string>

// Project headers with Win32 types first: wx defines TRUE and FALSE.
#include "ui/wx/wx_ui.h"

#include <wx/app.h>

namespace sx::kestre {

class KestreApp : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;

 private:
  ui::WxUi ui_;
};

// Where the program keeps "Kestre Win.ini".
std::filesystem::path ProgramSettingsFile();

}  // namespace sx::kestre
