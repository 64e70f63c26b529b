/*
 * Runs the wizard in a loop and hands each finished run to the transfer engine. Run first deals
 * with the command line and the introduction, then builds a new wizard for each round. The
 * settings and the chosen format belong to the program, not the wizard, so the next round starts
 * with the last choices. A cancelled wizard ends the loop.
 */
#include "wizard/program.h"

#include "ui/ui.h"
#include "wizard/command_line.h"
#include "wizard/floppy_wizard.h"
#include "wizard/notices.h"

#include <wx/app.h>

namespace sx::wizard {

formats::TransferJob TransferJobFor(const FloppyWizard& wizard, const WizardSettings& settings,
                                    const ChosenFormat& chosen) {
  formats::TransferJob job;
  job.operation = settings.operation;
  job.driveName = wizard.DriveName();
  job.devicePath = wizard.DevicePath();
  job.geometry = chosen.geometry;
  job.nameIndex = static_cast<std::uint32_t>(chosen.nameIndex);
  if (const formats::LayoutChoice* layouts = wizard.Layouts()) job.layout = *layouts;
  job.fileName = settings.fileName;
  job.skipBadSectors = settings.skipBadSectors;
  job.markBadSectors = settings.markBadSectors;
  job.slowStepRate = settings.slowStepRate;
  job.caption = kWizardTitle;
  job.clientTag = kWizardClientTag;
  // The ui side turns the address back into a wxWindow*.
  job.parent = ui::Parent::Of(static_cast<wxWindow*>(const_cast<FloppyWizard*>(&wizard)));
  return job;
}

WizardProgram::WizardProgram(std::unique_ptr<app::SettingsStore> store)
    : settings_(std::move(store)) {}

// Save gives up the store, so the save in the settings' own destructor then does nothing.
WizardProgram::~WizardProgram() { settings_.Save(); }

void WizardProgram::Run(const std::vector<std::string>& args) {
  const CommandLineResult commandLine = ParseCommandLine(args, settings_);
  if (!commandLine.run) {
    ui::MessageBox usage{kWizardTitle, commandLine.output, ui::Buttons::Ok,
                         ui::Icon::Information, {}, false, ui::Parent::None()};
    usage.fixedWidth = true;  // the usage lines up its options in columns
    ui::Current().ShowMessage(usage);
    return;
  }

  if (settings_.displayIntroWarning) {
    ui::Current().ShowMessage({kIntroCaption, kIntroText, ui::Buttons::Ok, ui::Icon::Exclamation,
                               {}, true, ui::Parent::None()});
    // Takes effect in later sessions only if the settings are saved on exit.
    settings_.displayIntroWarning = false;
  }

  bool first = true;
  bool finished = false;
  do {
    auto* wizard = new FloppyWizard(kWizardTitle, settings_, chosen_, DriverDriveAccess(settings_));
    if (beforeRun) beforeRun(*wizard);
    finished = wizard->RunFrom(first);
    first = false;
    if (finished && formats::IsTransfer(settings_.operation)) {
      // The job's parent is the wizard window, so the transfer must finish before Destroy.
      const formats::TransferResult result =
          formats::RunTransfer(TransferJobFor(*wizard, settings_, chosen_));
      if (afterTransfer) afterTransfer(result);
    }
    // wxWidgets defers deleting a destroyed top-level window until idle time; the idle pass below
    // lets that happen before the next wizard is built.
    wizard->Destroy();
    if (wxTheApp) wxTheApp->ProcessIdle();
  } while (finished);
}

}  // namespace sx::wizard
