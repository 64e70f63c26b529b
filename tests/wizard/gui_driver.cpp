/*
 * Plays a user at the real wizard from two toolkit callbacks: Enter, called before a modal dialog
 * opens, and Notify, called on each timer tick. Enter answers message boxes at once and remembers
 * other dialogs, which Notify later closes; with no dialog open, Notify tries the current step of
 * the current run. Attach has to be called for each wizard, since run_ and step_ move on with it.
 * The static helpers send toolkit events directly and need no driver object.
 */
#include "tests/wizard/gui_driver.h"

#include "ui/wx/wx_ui.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/radiobox.h>

namespace sx::testing {

GuiDriver::GuiDriver() { Register(); }

GuiDriver::~GuiDriver() {
  Stop();
  Unregister();
}

void GuiDriver::Attach(wizard::FloppyWizard& wizard) {
  // A run that ended before its last step leaves the rest undone, and the
  // new wizard gets the next run's steps, never the same steps again.
  if (wizard_ && run_ < runs_.size()) {
    // With five steps and step_ at 2, three are added. A run that finished has already cleared
    // wizard_ and is not counted.
    abandoned_ += runs_[run_].size() - step_;
    ++run_;
  }
  wizard_ = &wizard;
  step_ = 0;
  if (!IsRunning()) Start(20);
}

std::size_t GuiDriver::StepsLeft() const {
  std::size_t left = abandoned_;
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    if (r > run_ || (r == run_ && wizard_ == nullptr)) left += runs_[r].size();
  }
  return left;
}

int GuiDriver::Enter(wxDialog* dialog) {
  if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
    boxes_.push_back({box->GetTitle().utf8_string(), box->GetMessage().utf8_string(),
                      box->GetMessageDialogStyle()});
    log_.push_back("box: " + boxes_.back().caption);
    const long style = box->GetMessageDialogStyle();
    // A result other than wxID_NONE makes ShowModal return it without showing the box.
    return (style & wxYES_NO) ? wxID_YES : wxID_OK;
  }
  if (auto* box = dynamic_cast<ui::FixedWidthMessageDialog*>(dialog)) {
    boxes_.push_back(
        {box->GetTitle().utf8_string(), box->Text(), 0, box->TextFont().IsFixedWidth()});
    log_.push_back("box: " + boxes_.back().caption);
  }
  // The wizard is modal too, and tracking it here would make Notify end it. A fixed-width box does
  // get here, so it is logged twice and really shown.
  if (!dynamic_cast<wxWizard*>(dialog)) {
    dialog_ = dialog;
    dialogTicks_ = 0;
    log_.push_back("dialog: " + dialog->GetTitle().utf8_string());
    // Also when no wizard runs (the usage box).
    if (!IsRunning()) Start(20);
  }
  return wxID_NONE;  // shown for real
}

void GuiDriver::Exit(wxDialog* dialog) {
  if (dialog == dialog_) dialog_ = nullptr;
}

void GuiDriver::Notify() {
  if (dialog_) {
    // A few ticks so that it is laid out and painted.
    if (!dialog_->IsShown() || ++dialogTicks_ < 4) return;
    wxDialog* dialog = dialog_;
    if (onDialog) onDialog(*dialog);
    dialog->EndModal(wxID_OK);
    return;
  }
  if (!wizard_ || !wizard_->IsShown() || !wizard_->GetCurrentPage()) return;
  if (run_ >= runs_.size()) {
    Cancel(*wizard_);
    return;
  }
  std::vector<Step>& steps = runs_[run_];
  if (step_ >= steps.size()) return;
  // A step that returns false is tried again on the next tick, which is how steps wait for a page.
  if (steps[step_](*wizard_)) {
    ++step_;
    if (step_ == steps.size()) {
      // The last step ended the run (Finish or Cancel).
      ++run_;
      wizard_ = nullptr;
    }
  }
}

void GuiDriver::Press(wizard::FloppyWizard& wizard, int id) {
  auto* button = dynamic_cast<wxButton*>(wizard.FindWindow(id));
  if (!button) return;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->ProcessWindowEvent(event);
}

void GuiDriver::PressLater(wizard::FloppyWizard& wizard, int id) {
  wizard.CallAfter([&wizard, id] { Press(wizard, id); });
}

void GuiDriver::Choose(wxWindow* control, int selection) {
  if (auto* choice = dynamic_cast<wxChoice*>(control)) {
    // SetSelection sends no event, so the handlers would not run without the one built below.
    choice->SetSelection(selection);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(selection);
    choice->ProcessWindowEvent(event);
  } else if (auto* radio = dynamic_cast<wxRadioBox*>(control)) {
    radio->SetSelection(selection);
    wxCommandEvent event(wxEVT_RADIOBOX, radio->GetId());
    event.SetEventObject(radio);
    event.SetInt(selection);
    radio->ProcessWindowEvent(event);
  }
}

void GuiDriver::ShowPage(wxWizardPage* page, bool forward) {
  wxWizardEvent event(wxEVT_WIZARD_PAGE_CHANGED, wxID_ANY, forward, page);
  page->ProcessWindowEvent(event);
}

bool GuiDriver::LeavePage(wxWizardPage* page, bool forward) {
  wxWizardEvent event(wxEVT_WIZARD_PAGE_CHANGING, wxID_ANY, forward, page);
  page->ProcessWindowEvent(event);
  // False once a handler has vetoed the event.
  return event.IsAllowed();
}

}  // namespace sx::testing
