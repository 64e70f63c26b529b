// kestre's options window: a warnings check box and two option buttons,
// none of which changes anything yet.
#pragma once

#include <wx/dialog.h>

class wxCheckBox;
class wxRadioButton;

namespace sx::kestre {

inline constexpr char kOptionsCaption[] = "Form2";

class OptionsWindow : public wxDialog {
 public:
  explicit OptionsWindow(wxWindow* parent);
  wxCheckBox* Warnings() const { return warnings_; }
  wxRadioButton* Option(int index) const { return index == 0 ? firstOption_ : secondOption_; }

 private:
  wxCheckBox* warnings_;
  wxRadioButton* firstOption_;
  wxRadioButton* secondOption_;
};

}  // namespace sx::kestre
