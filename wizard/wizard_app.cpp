#include "wizard/wizard_app.h"

#include "app/wx/config_store.h"
#include "app/wx/startup.h"
#include "ui/last_resort.h"
#include "wizard/notices.h"

namespace sx::wizard {

WizardApp::WizardApp() = default;

WizardApp::~WizardApp() {
  program_.reset();
  app::EndDesktopProgram();
}

bool WizardApp::OnInit() {
  app::StartDesktopProgram(*this, ui_, kWizardTitle);
  // The whole run happens here; what escapes it is told, not an abort. The
  // settings are still saved when the application object goes.
  try {
    std::string problem;
    auto store = app::OpenDefaultStore(kStoreAppName, &problem);
    if (!problem.empty())
      ui_.ShowMessage({kWizardTitle, problem, ui::Buttons::Ok, ui::Icon::Exclamation, {}, true,
                       ui::Parent::None()});
    program_ = std::make_unique<WizardProgram>(std::move(store));
    program_->Run(app::ProgramArguments(*this));
  } catch (...) {
    exitCode_ = 1;
    ui_.ShowMessage({kWizardTitle,
                     "The wizard stopped on an unexpected error: " +
                         ui::UnexpectedFailureText(std::current_exception()),
                     ui::Buttons::Ok, ui::Icon::Error, {}, true, ui::Parent::None()});
  }
  return true;
}

}  // namespace sx::wizard
