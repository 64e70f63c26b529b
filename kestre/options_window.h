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
  wxRadioButton* Option(int index) const { return index == 0 ? option1_ : option2_; }

 private:
  wxCheckBox* warnings_;
  wxRadioButton* option1_;
  wxRadioButton* option2_;
};

}  // namespace sx::kestre
