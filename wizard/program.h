// The wizard program without its application object: the settings and the
// chosen format it owns, and the start-up routine that runs the wizard
// again and again until the user cancels it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/transfer.h"
#include "wizard/settings.h"

namespace sx::wizard {

class FloppyWizard;

// What the transfer engine takes from a finished wizard run.
formats::TransferJob TransferJobFor(const FloppyWizard& wizard, const WizardSettings& settings,
                                    const ChosenFormat& chosen);

class WizardProgram {
 public:
  // Loads the settings from `store` (none: defaults, nothing saved).
  explicit WizardProgram(std::unique_ptr<app::SettingsStore> store);
  // Saves the settings.
  ~WizardProgram();

  // Command line, introduction warning once, then the wizard loop.
  void Run(const std::vector<std::string>& args);

  WizardSettings& Settings() { return settings_; }
  ChosenFormat& Chosen() { return chosen_; }

  // Called with every new wizard before it runs and after each transfer.
  std::function<void(FloppyWizard&)> beforeRun;
  std::function<void(const formats::TransferResult&)> afterTransfer;

 private:
  ChosenFormat chosen_{};
  WizardSettings settings_;
};

}  // namespace sx::wizard
