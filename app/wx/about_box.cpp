/*
 * Lays out the box from top to bottom when it is built: icon, heading and OK button in one row,
 * then the information lines, then the notice. Texts arrive as UTF-8 and are converted here. The
 * sound is left to ShowModal and goes through ui::Current(), which StartDesktopProgram sets.
 */
#include "app/wx/about_box.h"

#include "app/wx/program_icon.h"
#include "ui/ui.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace sx::app {

AboutBox::AboutBox(wxWindow* parent, const std::string& product, const std::string& heading,
                   const std::string& notice, const std::vector<std::string>& lines)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8("About " + product), wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->AddSpacer(8);

  auto* header = new wxBoxSizer(wxHORIZONTAL);
  header->SetMinSize(256, -1);
  header->AddSpacer(8);
  header->Add(new wxStaticBitmap(this, wxID_ANY, ProgramBitmap()), 0, wxALIGN_CENTER_VERTICAL);
  // This spacer and the one after the heading share the spare width, which keeps the heading
  // midway between icon and button.
  header->AddStretchSpacer();
  header->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(heading), wxDefaultPosition,
                               wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
              0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 8);
  header->AddStretchSpacer();
  auto* ok = new wxButton(this, wxID_OK, "&OK");
  header->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  top->Add(header, 0, wxEXPAND);
  top->Add(0, 12, 1);  // stretching, with a little room when fitted

  for (const std::string& line : lines) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddSpacer(32);
    // The line is shown as it is: no mnemonic in an e-mail address.
    auto* text = new wxStaticText(this, wxID_ANY, wxEmptyString);
    // A space stands in for an empty line, so its row still has a text height and shows as a gap.
    text->SetLabelText(wxString::FromUTF8(line.empty() ? " " : line));
    row->Add(text, 0);
    row->AddStretchSpacer();
    top->Add(row, 0, wxEXPAND | wxRIGHT, 16);
  }
  top->Add(0, 8, 1);
  auto* noticeText = new wxStaticText(this, wxID_ANY, wxEmptyString);
  noticeText->SetLabelText(wxString::FromUTF8(notice));
  top->Add(noticeText, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 8);
  top->AddSpacer(8);

  // Fitting needs all the rows in place, and centring needs the final size, so these steps come
  // last.
  SetSizerAndFit(top);
  ok->SetDefault();
  CentreOnParent();
}

int AboutBox::ShowModal() {
  // The sound must start first, since wxDialog::ShowModal returns only after the box is closed.
  ui::Current().PlaySound("ding.wav", ui::SoundKind::File);
  return wxDialog::ShowModal();
}

}  // namespace sx::app
