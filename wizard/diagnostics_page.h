// The diagnostics page: the wizard's last page for the Diagnostics function.
// A thin window over DiagnosticsLogic (diagnostics/diagnostics_logic.h): the
// forward button (Finish) runs the chosen diagnostic and the page stays.
#pragma once

#include "diagnostics/diagnostics_logic.h"
#include "wizard/page_logic.h"

#include <wx/wizard.h>

class wxBoxSizer;
class wxRadioBox;
class wxStaticText;

namespace sx::wizard {

class DiagnosticsPage : public wxWizardPage {
 public:
  // `wizard` owns the page, `selection` is the wizard's shared selection
  // (the drive at the time a diagnostic runs, the stored diagnostic and the
  // slow step rate), `previous` the drive page.
  DiagnosticsPage(wxWizard* wizard, Selection selection, wxWizardPage* previous);
  // With other actions than the driver's, for tests.
  DiagnosticsPage(wxWizard* wizard, Selection selection, wxWizardPage* previous,
                  diagnostics::DiagnosticActions actions);

  wxWizardPage* GetPrev() const override { return previous_; }
  wxWizardPage* GetNext() const override { return nullptr; }

  wxRadioBox* Choice() const { return choice_; }
  wxStaticText* Description() const { return description_; }
  const diagnostics::DiagnosticsLogic& Logic() const { return logic_; }

 private:
  void OnChanged(wxWizardEvent& event);
  void OnChanging(wxWizardEvent& event);
  void OnChoice(wxCommandEvent& event);
  void ShowDescription();
  diagnostics::DiagnosticTarget Target();

  Selection sel_;
  wxWizardPage* previous_;
  diagnostics::DiagnosticsLogic logic_;
  wxRadioBox* choice_;
  wxStaticText* description_;
  wxDECLARE_EVENT_TABLE();
};

}  // namespace sx::wizard
