/*
 * Builds the about dialog: a fixed list of text lines is joined into a read-only box above an OK
 * button, and closing the dialog hides it instead of destroying it.
 */
#include "kestre/about_window.h"

#include "app/wx/program_icon.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace sx::kestre {

const std::vector<std::string>& AboutLines() {
  static const std::vector<std::string> lines = {
      "Kestre Win ver. 1.0",
      "(To read, write, format a TI99-4A disk on Windows XP, Vista and 7)",
      "September 2009",
      "Written by the Kestre Win author, for the TI-99/4A community.",
      "It works through the Sectorix driver 2.2c for Windows 2K, XP, Vista and 7, "
      "by the Sectorix driver's author.",
      "Needs MSCOMCTL.OCX to run. Please read the ReadMe.txt file about it.",
      "",
  };
  return lines;
}

AboutWindow::AboutWindow(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, kAboutCaption, wxDefaultPosition, wxSize(520, 260),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  SetIcons(app::ProgramIcons());
  SetName("frmAbout");
  wxString text;
  for (const std::string& line : AboutLines()) text += wxString::FromUTF8(line) + "\n";
  text_ = new wxTextCtrl(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                         wxTE_MULTILINE | wxTE_READONLY | wxTE_CENTRE | wxTE_WORDWRAP | wxVSCROLL);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(text_, 1, wxEXPAND | wxALL, 8);
  top->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 8);
  SetSizer(top);
  // Esc and the title bar's close box act as a press of OK, so they too reach the handler below.
  SetEscapeId(wxID_OK);
  // The handler does not call Skip, so wxDialog's own OK handling does not run and the window
  // object stays alive to be shown again.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_OK);
  CentreOnParent();
}

}  // namespace sx::kestre
