// Plays scripts in the mender's modal geometry dialog: each frmChangeGeometry
// that opens gets the next script once it is up and painted, and a dialog
// the script leaves open is closed with its close box. Also the waiting and
// the mouse clicks of a user.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "kestre/geometry_window.h"

#include <wx/modalhook.h>
#include <wx/timer.h>

namespace sx::kestre::test {

class DialogPlayer : public wxModalDialogHook, public wxTimer {
 public:
  using Script = std::function<void(frmChangeGeometry&)>;

  DialogPlayer();
  ~DialogPlayer() override;

  void Add(Script script) { scripts_.push_back(std::move(script)); }
  // Dialogs seen, by the file name they showed.
  const std::vector<std::string>& Seen() const { return seen_; }
  std::size_t ScriptsLeft() const { return scripts_.size(); }

 protected:
  int Enter(wxDialog* dialog) override;
  void Exit(wxDialog* dialog) override;
  void Notify() override;

 private:
  std::deque<Script> scripts_;
  std::vector<std::string> seen_;
  frmChangeGeometry* dialog_ = nullptr;
  int ticks_ = 0;
  bool playing_ = false;
};

// Lets the toolkit run until `done` or `ms` milliseconds have passed. The
// bound is generous: a loaded machine under the sanitizers is slow to map a
// window, and the wait ends as soon as `done` holds.
bool WaitUntil(const std::function<bool()>& done, int ms = 15000);
// A left (or right) click of the mouse at the middle of `window`, or at
// `at` in its client pixels, as a user makes it; returns once it arrived.
void Click(wxWindow& window, bool right = false);
void ClickAt(wxWindow& window, wxPoint at, bool right = false);

}  // namespace sx::kestre::test
