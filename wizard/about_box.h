// The About box: program icon, heading, information lines and a notice line.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

namespace sx::wizard {

inline constexpr const char* kAboutNotice =
    "Sectorix is free to use. If it saved your disks, please consider a donation.";

// The heading: "Sectorix Wizard v2.2", and the build identifier when set.
std::string AboutHeading();
// The nine information lines.
std::vector<std::string> AboutLines();

class AboutBox : public wxDialog {
 public:
  AboutBox(wxWindow* parent, const std::string& product, const std::string& heading,
           const std::string& notice, const std::vector<std::string>& lines);
  // Starts "ding.wav" without waiting, then runs the dialog.
  int ShowModal() override;
};

}  // namespace sx::wizard
