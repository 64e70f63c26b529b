// Drives the real wizard from inside its modal loop: a timer runs the steps
// of a run one by one, and a modal hook answers the native message boxes
// (keeping what they said) while letting the wizard itself and other
// dialogs be shown.
#pragma once

#include "wizard/floppy_wizard.h"

#include <functional>
#include <string>
#include <vector>

#include <wx/modalhook.h>
#include <wx/timer.h>

namespace sx::testing {

struct SeenBox {
  std::string caption;
  std::string text;
  long style = 0;
  bool fixedWidth = false;  // the text in a fixed-width font
};

class GuiDriver : public wxModalDialogHook, public wxTimer {
 public:
  // A step returns true when it has done its work; the next one then runs.
  using Step = std::function<bool(wizard::FloppyWizard&)>;

  GuiDriver();
  ~GuiDriver() override;

  // Steps for the next wizard run; a run without steps is cancelled.
  void AddRun(std::vector<Step> steps) { runs_.push_back(std::move(steps)); }
  // The program's beforeRun hook.
  void Attach(wizard::FloppyWizard& wizard);

  // Other modal dialogs (About box, lists) are shown for real; this is
  // called once each is up, then the dialog is ended with OK.
  std::function<void(wxDialog&)> onDialog;

  const std::vector<SeenBox>& Boxes() const { return boxes_; }
  // Steps not run when the program ended (0 when everything ran), those of
  // runs that ended early included.
  std::size_t StepsLeft() const;
  std::vector<std::string> Log() const { return log_; }

  // Helpers for steps.
  static void Press(wizard::FloppyWizard& wizard, int id);
  // For a button that opens a modal dialog: pressed from the event loop
  // after the step, since the timer cannot fire inside its own handler.
  static void PressLater(wizard::FloppyWizard& wizard, int id);
  static void Next(wizard::FloppyWizard& w) { Press(w, wxID_FORWARD); }
  static void Cancel(wizard::FloppyWizard& w) { Press(w, wxID_CANCEL); }
  static void Back(wizard::FloppyWizard& w) { Press(w, wxID_BACKWARD); }
  // A step that waits for one page and presses one button there.
  template <class Page>
  static Step OnPage(Page* (wizard::FloppyWizard::*page)() const,
                     void (*press)(wizard::FloppyWizard&)) {
    return [page, press](wizard::FloppyWizard& w) {
      if (w.GetCurrentPage() != (w.*page)()) return false;
      press(w);
      return true;
    };
  }
  // Puts a choice's or radio box's selection and sends the user's event.
  static void Choose(wxWindow* control, int selection);
  // The page events the wizard sends a page when it is shown and when it is
  // left; LeavePage is true when the page lets the wizard move.
  static void ShowPage(wxWizardPage* page, bool forward = true);
  static bool LeavePage(wxWizardPage* page, bool forward);

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;
  void Notify() override;

 private:
  std::vector<std::vector<Step>> runs_;
  std::size_t run_ = 0;
  std::size_t step_ = 0;
  std::size_t abandoned_ = 0;  // steps of runs that ended early
  wizard::FloppyWizard* wizard_ = nullptr;
  wxDialog* dialog_ = nullptr;
  int dialogTicks_ = 0;
  std::vector<SeenBox> boxes_;
  std::vector<std::string> log_;
};

}  // namespace sx::testing
