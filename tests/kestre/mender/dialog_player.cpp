/*
 * A modal hook notices a geometry dialog about to open and starts a 20 ms timer, whose ticks
 * arrive inside the dialog's own event loop. The fourth tick that finds the dialog showing runs
 * the next script there, then closes the dialog if it is still modal. WaitUntil pumps events
 * between short sleeps, which lets scripts and the click helpers see the effect of simulated
 * input.
 */
#include "tests/kestre/mender/dialog_player.h"

#include <wx/app.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/time.h>
#include <wx/utils.h>

namespace sx::kestre::test {

DialogPlayer::DialogPlayer() { Register(); }

DialogPlayer::~DialogPlayer() {
  Stop();
  Unregister();
}

int DialogPlayer::Enter(wxDialog* dialog) {
  if (auto* geometry = dynamic_cast<frmChangeGeometry*>(dialog)) {
    dialog_ = geometry;
    ticks_ = 0;
    if (auto* name = dynamic_cast<wxStaticText*>(dialog->FindWindowByName("Label7", dialog)))
      seen_.push_back(name->GetLabelText().utf8_string());
    Start(20);
  }
  return wxID_NONE;  // shown for real
}

void DialogPlayer::Exit(wxDialog* dialog) {
  if (dialog == dialog_) dialog_ = nullptr;
}

// The script's own waits yield, so ticks come in while it runs; playing_ turns them away, and
// clearing dialog_ beforehand keeps one dialog from taking a second script.
void DialogPlayer::Notify() {
  // A few ticks so that it is laid out, painted and has told it is open.
  if (playing_ || !dialog_ || !dialog_->IsShown() || ++ticks_ < 4) return;
  playing_ = true;
  frmChangeGeometry* dialog = dialog_;
  dialog_ = nullptr;
  if (!scripts_.empty()) {
    Script script = std::move(scripts_.front());
    scripts_.pop_front();
    script(*dialog);
  }
  if (dialog->IsModal()) dialog->Close();
  playing_ = false;
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (done()) return true;
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  return done();
}

void ClickAt(wxWindow& window, wxPoint at, bool right) {
  // Apart enough that two clicks never make a double click.
  static wxLongLong last = 0;
  const wxLongLong since = wxGetLocalTimeMillis() - last;
  // A click 100 ms after the last one waits 350 ms more.
  if (since < 450) WaitUntil([] { return false; }, static_cast<int>(450 - since.ToLong()));
  window.Raise();
  wxTheApp->Yield(true);
  wxUIActionSimulator sim;
  sim.MouseMove(window.ClientToScreen(at));
  WaitUntil([] { return false; }, 50);
  sim.MouseClick(right ? wxMOUSE_BTN_RIGHT : wxMOUSE_BTN_LEFT);
  last = wxGetLocalTimeMillis();
  WaitUntil([] { return false; }, 100);
}

void Click(wxWindow& window, bool right) {
  const wxSize size = window.GetClientSize();
  ClickAt(window, wxPoint(size.x / 2, size.y / 2), right);
}

}  // namespace sx::kestre::test
