// The About box of a desktop program: the program icon, a heading,
// information lines and a notice line, each given by the program.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

namespace sx::app {

class AboutBox : public wxDialog {
 public:
  AboutBox(wxWindow* parent, const std::string& product, const std::string& heading,
           const std::string& notice, const std::vector<std::string>& lines);
  // Starts "ding.wav" without waiting, then runs the dialog.
  int ShowModal() override;
};

}  // namespace sx::app
