// Project headers first: the Win32 types must be seen before wx defines TRUE.
#include "wizard/diagnostics_page.h"

#include "app/notices.h"
#include "wizard/notices.h"

#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace sx::wizard {

using diagnostics::DiagnosticActions;
using diagnostics::DiagnosticChoice;
using diagnostics::DiagnosticTarget;
using diagnostics::DiagnosticsLogic;

namespace {

wxString W(const std::string& s) { return wxString::FromUTF8(s); }

// Every item takes the page width; the border is given but on no side.
constexpr int kBorder = 6;

void AddSpacer(wxBoxSizer* sizer) { sizer->Add(6, 1, 1, wxEXPAND, kBorder); }

}  // namespace

wxBEGIN_EVENT_TABLE(DiagnosticsPage, wxWizardPage)
  EVT_WIZARD_PAGE_CHANGED(wxID_ANY, DiagnosticsPage::OnChanged)
  EVT_WIZARD_PAGE_CHANGING(wxID_ANY, DiagnosticsPage::OnChanging)
  EVT_RADIOBOX(diagnostics::kDiagnosticChoiceId, DiagnosticsPage::OnChoice)
wxEND_EVENT_TABLE()

DiagnosticsPage::DiagnosticsPage(wxWizard* wizard, Selection selection,
                                 wxWizardPage* previous)
    : DiagnosticsPage(wizard, selection, previous,
                      diagnostics::DriverActions([] { app::ShowNotAvailableNotice(); },
                                                 {kWizardClientTag, MapProgramLine()})) {}

DiagnosticsPage::DiagnosticsPage(wxWizard* wizard, Selection selection,
                                 wxWizardPage* previous, DiagnosticActions actions)
    : wxWizardPage(wizard),
      sel_(selection),
      previous_(previous),
      logic_(selection.settings.diagFunction, std::move(actions)) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, W(diagnostics::kDiagnosticQuestion)), 0, wxEXPAND,
           kBorder);
  top->Add(new wxStaticLine(this), 0, wxEXPAND, kBorder);
  AddSpacer(top);
  wxArrayString labels;
  for (const DiagnosticChoice& c : diagnostics::DiagnosticChoices()) labels.Add(W(c.label));
  // Three rows: Test installation to Test BIOS drive types in the first
  // column, the disk functions in the second.
  choice_ = new wxRadioBox(this, diagnostics::kDiagnosticChoiceId, wxEmptyString, wxDefaultPosition,
                           wxDefaultSize, labels, 3, wxRA_SPECIFY_ROWS);
  top->Add(choice_, 0, wxEXPAND, kBorder);
  AddSpacer(top);
  description_ = new wxStaticText(this, wxID_ANY, W(diagnostics::kDiagnosticInitialDescription));
  top->Add(description_, 0, wxEXPAND, kBorder);
  AddSpacer(top);
  SetSizer(top);
}

void DiagnosticsPage::ShowDescription() {
  description_->SetLabel(W(DiagnosticsLogic::DescriptionOf(choice_->GetSelection())));
  Layout();
}

DiagnosticTarget DiagnosticsPage::Target() {
  DiagnosticTarget t;
  t.driveName = sel_.run.driveName;
  t.devicePath = sel_.run.devicePath;
  t.slowStepRate = sel_.settings.slowStepRate;
  // The ui side takes the address back as a wxWindow.
  t.parent = ui::Parent::Of(static_cast<wxWindow*>(this));
  return t;
}

void DiagnosticsPage::OnChanged(wxWizardEvent& event) {
  if (const std::optional<int> shown = logic_.ShownChoice()) choice_->SetSelection(*shown);
  ShowDescription();
  event.Skip();
}

void DiagnosticsPage::OnChoice(wxCommandEvent&) { ShowDescription(); }

void DiagnosticsPage::OnChanging(wxWizardEvent& event) {
  // The diagnostic runs to its end, dialogs and all, before the veto.
  if (!logic_.Leaving(event.GetDirection(), choice_->GetSelection(), Target())) {
    event.Veto();
    return;
  }
  event.Skip();
}

}  // namespace sx::wizard
