#include "wizard/wizard_app.h"

#include "app/wx/config_store.h"
#include "app/wx/startup.h"
#include "wizard/notices.h"

namespace sx::wizard {

WizardApp::WizardApp() = default;

WizardApp::~WizardApp() {
  program_.reset();
  app::EndDesktopProgram();
}

bool WizardApp::OnInit() {
  app::StartDesktopProgram(*this, ui_, kWizardTitle);
  program_ = std::make_unique<WizardProgram>(app::OpenDefaultStore(kStoreAppName));
  program_->Run(app::ProgramArguments(*this));
  return true;
}

}  // namespace sx::wizard
