#include "kestre/options_window.h"

#include "app/wx/program_icon.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace sx::kestre {

OptionsWindow::OptionsWindow(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, kOptionsCaption, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
  SetIcons(app::ProgramIcons());
  SetName("frmOptions");
  auto* heading = new wxStaticText(this, wxID_ANY, "Options");
  heading->SetFont(heading->GetFont().Bold().Scaled(1.3f));
  warnings_ = new wxCheckBox(this, wxID_ANY, "Enable Warnings");
  firstOption_ = new wxRadioButton(this, wxID_ANY, "Option1", wxDefaultPosition, wxDefaultSize,
                                   wxRB_GROUP);
  secondOption_ = new wxRadioButton(this, wxID_ANY, "Option2");

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(heading, 0, wxALL, 12);
  top->Add(warnings_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
  top->Add(firstOption_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
  top->Add(secondOption_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
  top->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxALIGN_RIGHT | wxALL, 8);
  top->SetMinSize(260, -1);
  SetSizerAndFit(top);
  SetEscapeId(wxID_OK);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); }, wxID_OK);
  CentreOnParent();
}

}  // namespace sx::kestre
