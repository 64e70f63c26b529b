// kestre's about window: its version, purpose, date and credits in centred
// lines of a read-only text box.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

class wxTextCtrl;

namespace sx::kestre {

inline constexpr char kAboutCaption[] = "Kestre Win - About";
const std::vector<std::string>& AboutLines();

class AboutWindow : public wxDialog {
 public:
  explicit AboutWindow(wxWindow* parent);
  wxTextCtrl* Text() const { return text_; }

 private:
  wxTextCtrl* text_;
};

}  // namespace sx::kestre
