#include "kestre/geometry_window.h"

#include "app/wx/program_icon.h"
#include "kestre/on_screen.h"
#include "kestre/mender_look.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace sx::kestre {
namespace {

// Text that is not valid UTF-8 comes out as an empty string.
wxString W(const std::string& s) { return wxString::FromUTF8(s); }
// A file's own text, where an & is no mnemonic.
wxString Literal(const std::string& s) { return wxControl::EscapeMnemonics(W(s)); }

// The parent window deletes the label, so callers may drop the pointer.
wxStaticText* Label(wxWindow* parent, const wxString& text, const char* name = wxStaticTextNameStr,
                    bool bold = false) {
  auto* label = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, name);
  if (bold) label->SetFont(label->GetFont().Bold());
  return label;
}

}  // namespace

frmChangeGeometry::frmChangeGeometry(wxWindow* parent, GeometryChange& change)
    : wxDialog(parent, wxID_ANY, W(kChangeGeometryCaption), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "frmChangeGeometry"),
      change_(change) {
  SetIcons(app::ProgramIcons());
  Build();
  Bind(wxEVT_SHOW, &frmChangeGeometry::OnShow, this);
}

void frmChangeGeometry::Build() {
  auto* panel = new wxPanel(this);
  panel->SetBackgroundColour(MenderBackground());
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(BuildTop(panel), 0, wxEXPAND | wxALL, FromDIP(6));
  column->Add(BuildLower(panel), 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(6));
  panel->SetSizer(column);
  auto* whole = new wxBoxSizer(wxVERTICAL);
  whole->Add(panel, 1, wxEXPAND);
  SetSizer(whole);
  // At least the window's own size; taller when a fourth option needs it.
  SetClientSize(TwipsToPixels(*this, 6195, 3930));
  FitToOptions();
}

// Controls measure their texts for good only once the window is realized
// (the first dialog of a run was too short for its second option): the
// size is worked out again when it shows.
void frmChangeGeometry::FitToOptions() {
  InvalidateBestSize();
  for (wxWindow* w : GetChildren()) w->InvalidateBestSize();
  GetSizer()->Layout();
  const wxSize needed = GetSizer()->GetMinSize() + (GetSize() - GetClientSize());
  SetSize(wxSize(std::max(GetSize().x, needed.x), std::max(GetSize().y, needed.y)));
  Layout();
}

wxSizer* frmChangeGeometry::BuildTop(wxWindow* parent) {
  auto* sizer = new wxStaticBoxSizer(wxVERTICAL, parent);
  wxStaticBox* frame = sizer->GetStaticBox();
  auto* heading = Label(frame, "Change Disk Geometry", "Label2");
  heading->SetFont(wxFontInfo(9.75).Bold());
  auto* intro = Label(frame, kChangeGeometryIntro, "Label1");
  // Unwrapped, the text would be one very long line and GetBestSize() in Build would widen the
  // dialog to fit it. At 96 dots per inch it wraps at 413 - 30 = 383 pixels.
  intro->Wrap(TwipsToPixels(*this, 6195) - FromDIP(30));
  sizer->Add(heading, 0, wxALL, FromDIP(3));
  sizer->Add(intro, 0, wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(3));
  return sizer;
}

wxSizer* frmChangeGeometry::BuildLower(wxWindow* parent) {
  auto* sizer = new wxStaticBoxSizer(wxVERTICAL, parent);
  wxStaticBox* frame = sizer->GetStaticBox();

  // The grid fills row by row, so the three headings must be added before the three values.
  auto* grid = new wxFlexGridSizer(2, 3, FromDIP(2), FromDIP(12));
  for (const char* heading : {"Your Filename", "Disk Geometry", "TI Info"})
    grid->Add(Label(frame, heading));
  grid->Add(Label(frame, Literal(change_.FileName()), "Label7", true));
  grid->Add(Label(frame, Literal(change_.Key()), "Label8"));
  grid->Add(Label(frame, Literal(change_.Label()), "Label9"));
  sizer->Add(grid, 0, wxALL, FromDIP(3));
  sizer->Add(Label(frame, "Available Disk Geometries (please select one):", "Label11"), 0,
             wxLEFT | wxTOP, FromDIP(3));

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* places = new wxStaticBoxSizer(wxVERTICAL, frame);
  wxStaticBox* box = places->GetStaticBox();
  // Selected and never shown, so that no real option starts selected and
  // a click on any of them is a change the platform reports.
  auto* none = new wxRadioButton(box, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxRB_GROUP);
  none->SetValue(true);
  none->Hide();
  const auto& offered = change_.Options();
  // Every place gets a button, used or not, so options_ holds no null afterwards. With two options
  // offered, places 0 and 1 are shown and the rest stay hidden with no caption.
  for (std::size_t i = 0; i < options_.size(); ++i) {
    const bool used = i < offered.size();
    // Style 0 keeps the button in the group begun by the hidden one, so selecting it clears the
    // others.
    options_[i] = new wxRadioButton(box, wxID_ANY, used ? W(offered[i].caption) : wxString(),
                                    wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                    "Option1");
    options_[i]->Show(used);
    options_[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { OnOption(i); });
    places->Add(options_[i], 0, wxALL, FromDIP(2));
  }
  row->Add(places, 1, wxEXPAND | wxRIGHT, FromDIP(6));
  auto* execute = new wxButton(frame, wxID_ANY, "Execute", wxDefaultPosition, wxDefaultSize, 0,
                               wxDefaultValidator, "Command1");
  execute->SetBackgroundColour(MenderButtonColour());
  execute->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExecute(); });
  row->Add(execute, 0, wxALIGN_BOTTOM);
  sizer->Add(row, 1, wxEXPAND | wxALL, FromDIP(3));
  return sizer;
}

// While the hidden starting button still holds the selection, no visible one matches and the
// result is -1.
int frmChangeGeometry::SelectedOptionIndex() const {
  for (std::size_t i = 0; i < options_.size(); ++i)
    if (options_[i]->IsShown() && options_[i]->GetValue()) return static_cast<int>(i);
  return -1;
}

// A notification the platform raises while the dialog opens comes before
// the events queued now.
void frmChangeGeometry::OnShow(wxShowEvent& event) {
  event.Skip();
  if (!event.IsShown() || opened_) return;
  opened_ = true;
  FitToOptions();
  KeepOnScreen(*this);
  CallAfter([this] { change_.Opened(); });
}

void frmChangeGeometry::OnOption(std::size_t index) {
  change_.OptionClicked(static_cast<int>(index));
  CloseWhenDone();
}

// Passes -1 on when nothing is selected; that case is left to the GeometryChange.
void frmChangeGeometry::OnExecute() {
  change_.eXecDiskGeomChange(SelectedOptionIndex());
  CloseWhenDone();
}

// EndModal is valid only inside ShowModal, so a dialog shown without it is just hidden. While the
// change is not done the dialog stays up for another choice.
void frmChangeGeometry::CloseWhenDone() {
  if (!change_.Done()) return;
  if (IsModal()) EndModal(wxID_OK);
  else Hide();
}

}  // namespace sx::kestre
