// The application object of sectorix-wizard. The whole run happens inside
// OnInit, modally: there is no main window and no event loop of its own.
#pragma once

#include <memory>

// Project headers with Win32 types first: wx defines TRUE and FALSE.
#include "wizard/program.h"
#include "ui/wx/wx_ui.h"

#include <wx/app.h>

namespace sx::wizard {

class WizardApp : public wxApp {
 public:
  WizardApp();
  ~WizardApp() override;  // saves the settings

  bool OnInit() override;
  int OnRun() override { return exitCode_; }

 private:
  ui::WxUi ui_;
  int exitCode_ = 0;
  std::unique_ptr<WizardProgram> program_;
};

}  // namespace sx::wizard
