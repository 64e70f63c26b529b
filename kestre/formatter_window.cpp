/*
 * Shows the dialog that formats a floppy and passes the user's choices to formatter_, which holds
 * them and runs the job. The formatter answers through the window's Refresh, BringForward and
 * ProcessEvents; Refresh rewrites the controls from Choices() and Display(), so a choice changed
 * by a rule shows its new value. During a run ProcessEvents lets Abort through while ShowDisplay
 * keeps the inputs disabled. Closing hides the dialog, so the same one serves again.
 */
#include "kestre/formatter_window.h"

#include "kestre/on_screen.h"
#include <filesystem>
#include <utility>

#include "kestre/core/settings.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/wx/program_icon.h"
#include "platform/file_names.h"

namespace sx::kestre {
namespace {

// Passes the length along because a string_view need not end in a null character.
wxString Text(std::string_view text) { return wxString::FromUTF8(text.data(), text.size()); }

// Twips as the window's sizes are given, 15 to a pixel.
constexpr int kWidth = 8385 / 15;
// The divisions come out even, at 559 by 401 pixels. BuildControls treats this as the least size
// and exceeds it when the controls need more.
constexpr int kHeight = 6015 / 15;

wxTextCtrl* ReadOnlyBox(wxWindow* parent, long style = 0) {
  return new wxTextCtrl(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                        wxTE_READONLY | style);
}

}  // namespace

std::string FormatParmsPath() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  // Without a current folder, for instance after it was deleted, the settings folder is used
  // directly. The error_code overload keeps current_path from throwing.
  if (error) return platform::PathText(UserSettingsFolder() / kFormatParmsFile);
  return platform::PathText(FileWhereWritable(kFormatParmsFile, here, UserSettingsFolder()));
}

frmFormatter::frmFormatter(wxWindow* parent, DriveLayer& layer, std::string& selectedDrive,
                           const std::string& paramsPath, bool commandLine)
    : wxDialog(parent, wxID_ANY, kFormatterCaption, wxDefaultPosition, wxSize(kWidth, kHeight),
               wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX | wxRESIZE_BORDER),
      commandLine_(commandLine),
      formatter_(layer, selectedDrive, *this) {
  SetIcons(app::ProgramIcons());
  BuildControls();
  // Refresh returns at once until this is set, since formatter_ was given the window before any
  // control existed. Load comes after it, so that a Refresh it causes reaches the controls.
  built_ = true;
  formatter_.Load(paramsPath);
  Bind(wxEVT_CLOSE_WINDOW, &frmFormatter::OnClose, this);
}

// The main window destroys its companions at exit without a close event, so OnClose may not have
// run. After an ordinary close this is a further call to Close.
frmFormatter::~frmFormatter() { formatter_.Close(commandLine_); }

void frmFormatter::BuildControls() {
  // The heading is the frame's label, in its own font, which the
  // controls inside the frame do not take over.
  auto* heading = new wxStaticText(this, wxID_ANY, "TI Disk Formatter");
  heading->SetFont(wxFontInfo(15.75).FaceName("Arial").Bold());
  auto* box = new wxStaticBox(this, wxID_ANY, heading);
  auto* frame = new wxStaticBoxSizer(box, wxVERTICAL);
  // Three columns: label, control and an extra control. The sizer fills cells strictly in order,
  // so each row must add exactly three items.
  auto* grid = new wxFlexGridSizer(3, wxSize(8, 4));
  grid->AddGrowableCol(1);
  auto label = [&](const char* text) {
    auto* l = new wxStaticText(box, wxID_ANY, text);
    grid->Add(l, 0, wxALIGN_CENTER_VERTICAL);
    return l;
  };
  auto row = [&](const char* text, wxWindow* control, wxWindow* extra = nullptr) {
    wxStaticText* l = label(text);
    grid->Add(control, 1, wxEXPAND);
    // A row without a third control still fills its cell; otherwise the next label would slip into
    // the last column.
    if (extra)
      grid->Add(extra, 0, wxALIGN_CENTER_VERTICAL);
    else
      grid->AddSpacer(0);
    return l;
  };

  auto* drives = new wxBoxSizer(wxHORIZONTAL);
  driveA_ = new wxRadioButton(box, wxID_ANY, "A:", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  driveB_ = new wxRadioButton(box, wxID_ANY, "B:");
  drives->Add(driveA_, 0, wxRIGHT, 12);
  drives->Add(driveB_);
  // The two drive buttons sit in a sizer, which row() cannot take, so this row's three cells are
  // added by hand.
  label("Drive:");
  grid->Add(drives);
  grid->AddSpacer(0);
  driveA_->Bind(wxEVT_RADIOBUTTON, &frmFormatter::OnDrive, this);
  driveB_->Bind(wxEVT_RADIOBUTTON, &frmFormatter::OnDrive, this);

  diskNameBox_ = new wxTextCtrl(box, wxID_ANY, kDefaultDiskName);
  // Bound after the box has its default text, so that filling it does not count as the user's
  // input.
  diskNameBox_->Bind(wxEVT_TEXT, &frmFormatter::OnName, this);
  row("Diskname:", diskNameBox_);
  row("Sides:", AddList(box, FormatterList::Sides));
  row("Density:", AddList(box, FormatterList::Density));
  row("Tracks:", AddList(box, FormatterList::Tracks));
  sectorsPerTrackBox_ = ReadOnlyBox(box);
  sectorsLabel_ =
      row("Sectors/Track:", AddList(box, FormatterList::SectorsPerTrack), sectorsPerTrackBox_);
  sectorsLabel_->SetToolTip(kSectorsTip);
  List(FormatterList::SectorsPerTrack)->SetToolTip(kSectorsTip);
  // Two texts stacked in one cell; ShowDisplay shows and hides the upper one alone.
  auto* stepping = new wxBoxSizer(wxVERTICAL);
  steppingLabel_ = new wxStaticText(box, wxID_ANY, "Stepping:");
  stepping->Add(steppingLabel_);
  stepping->Add(new wxStaticText(box, wxID_ANY, "(where applicable)"));
  grid->Add(stepping, 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(AddList(box, FormatterList::Stepping), 1, wxEXPAND);
  grid->AddSpacer(0);
  List(FormatterList::Stepping)->SetToolTip(kSteppingTip);
  row("Verify:", AddList(box, FormatterList::Verify));
  kbPerDiskBox_ = ReadOnlyBox(box);
  row("Resulting KB/Disk:", kbPerDiskBox_);
  sectorsPerDiskBox_ = ReadOnlyBox(box);
  row("Resulting Sectors/Disk:", sectorsPerDiskBox_);
  frame->Add(grid, 0, wxEXPAND | wxALL, 6);

  auto* result = new wxBoxSizer(wxHORIZONTAL);
  result->Add(new wxStaticText(box, wxID_ANY, "Resulting Format:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  resultingFormatBox_ = ReadOnlyBox(box);
  // Room for the longest format text.
  const wxString longest = "FX_TI994A_DSHD80_1440 = TI-99/4A DS/HD 80T         1440kB: 80/2/36x256";
  // Measured in the box's own font, with 40 pixels more for its edges; -1 leaves the height to the
  // control.
  resultingFormatBox_->SetMinSize(
      wxSize(resultingFormatBox_->GetTextExtent(longest).x + 40, -1));
  result->Add(resultingFormatBox_, 1);
  frame->Add(result, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

  auto* progress = new wxBoxSizer(wxHORIZONTAL);
  currentTrackLabel_ = new wxStaticText(box, wxID_ANY, kCurrentTrackLabel);
  progress->Add(currentTrackLabel_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  currentTrackBox_ = ReadOnlyBox(box);
  progress->Add(currentTrackBox_, 1);
  frame->Add(progress, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  errorsBox_ = ReadOnlyBox(box, wxTE_MULTILINE);
  frame->Add(errorsBox_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  startButton_ = new wxButton(box, wxID_ANY, "Start Formatting");
  abortButton_ = new wxButton(box, wxID_ANY, "Abort");
  buttons->Add(startButton_, 0, wxRIGHT, 8);
  buttons->Add(abortButton_);
  frame->Add(buttons, 0, wxALIGN_CENTER | wxALL, 6);
  startButton_->Bind(wxEVT_BUTTON, &frmFormatter::OnStart, this);
  abortButton_->Bind(wxEVT_BUTTON, &frmFormatter::OnAbort, this);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(frame, 1, wxEXPAND | wxALL, 6);
  SetSizerAndFit(top);
  // The window's own size, or what its controls need when that is more.
  wxSize size = GetSize();
  // IncTo raises each dimension by itself: a fitted size of 500 by 450 would become 559 by 450.
  size.IncTo(wxSize(kWidth, kHeight));
  SetSize(size);
  // Hidden only after the fit, so the window already has room for them when ShowDisplay brings
  // them back.
  currentTrackLabel_->Hide();
  currentTrackBox_->Hide();
  errorsBox_->Hide();
  abortButton_->Hide();
  Layout();
  NameControls();
}

// The names the window and its controls are known by, as the user's
// scripts and the tests find them; the drive options and the lists each
// share one name, as the members of one group.
void frmFormatter::NameControls() {
  SetName("frmFormatter");
  const std::pair<wxWindow*, const char*> names[] = {
      {driveA_, "Option1"},
      {driveB_, "Option1"},
      {diskNameBox_, "Text3"},
      {sectorsPerTrackBox_, "txtSectorsTrack"},
      {kbPerDiskBox_, "txtKBDisk"},
      {sectorsPerDiskBox_, "txtSectorsDisk"},
      {resultingFormatBox_, "txtRsltngFrmat"},
      {currentTrackLabel_, "lblCurrentTrack"},
      {currentTrackBox_, "txtCurrentTrack"},
      {errorsBox_, "txtErrors"},
      {startButton_, "Command1"},
      {abortButton_, "cmdAbortFormtr"},
  };
  for (const auto& [control, name] : names) control->SetName(name);
  // The entries are set by AddList, so naming has to wait until every list has been made.
  for (wxChoice* list : lists_) list->SetName("Combo1");
}

// Stores the control at the position of its enumerator value. ShowChoices and OnList rely on that
// when they turn an index back into a FormatterList, and the selection index is the item's place
// in FormatterListItems.
wxChoice* frmFormatter::AddList(wxWindow* box, FormatterList list) {
  wxArrayString items;
  for (std::string_view item : FormatterListItems(list)) items.Add(Text(item));
  auto* choice = new wxChoice(box, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
  choice->Bind(wxEVT_CHOICE, &frmFormatter::OnList, this);
  lists_[static_cast<std::size_t>(list)] = choice;
  return choice;
}

void frmFormatter::ShowWindow() {
  Show();
  KeepOnScreen(*this);
  Raise();
}

void frmFormatter::Refresh() {
  if (!built_) return;
  ShowChoices();
  // Refits only when a control came or went, so the frequent updates of a run do not lay the
  // window out each time.
  if (ShowDisplay()) FitControls();
}

// Grows the window when the controls shown need more room than it has.
void frmFormatter::FitControls() {
  wxSize size = GetSize();
  // Only ever grows, so a window the user has enlarged keeps its size. The fitting size includes
  // the frame and can thus be compared with GetSize.
  size.IncTo(GetSizer()->ComputeFittingWindowSize(this));
  SetSize(size);
  // Needed even after SetSize: if the size did not change there is no size event, yet controls
  // shown or hidden still have to move.
  Layout();
}

void frmFormatter::ShowChoices() {
  const FormatterChoices& c = formatter_.Choices();
  // SetSelection raises no choice event, so this does not lead back into OnList.
  for (std::size_t k = 0; k < kFormatterListCount; ++k)
    lists_[k]->SetSelection(c.Position(static_cast<FormatterList>(k)));
  // The name is rewritten only when it differs, because replacing the text would move the cursor
  // while the user types. ChangeValue keeps OnName from being called.
  if (diskNameBox_->GetValue().utf8_string() != c.DiskName())
    diskNameBox_->ChangeValue(Text(c.DiskName()));
  driveA_->SetValue(c.DriveOption() == kDriveOptionA);
  driveB_->SetValue(c.DriveOption() == kDriveOptionB);
  sectorsPerTrackBox_->ChangeValue(Text(c.SectorsPerTrackText()));
  kbPerDiskBox_->ChangeValue(Text(c.KbPerDiskText()));
  sectorsPerDiskBox_->ChangeValue(Text(c.SectorsPerDiskText()));
  resultingFormatBox_->ChangeValue(Text(c.ResultingFormat()));
}

// True when a control appeared or went, so that the layout must follow.
bool frmFormatter::ShowDisplay() {
  const FormatterDisplay& d = formatter_.Display();
  // Show returns true only when the visibility really changed. The results are joined with |=
  // because || would skip the later calls once one had returned true.
  bool moved = steppingLabel_->Show(formatter_.Choices().SteppingLabelShown());
  currentTrackLabel_->SetLabel(Text(d.progressLabel));
  moved |= currentTrackLabel_->Show(d.progressShown);
  moved |= currentTrackBox_->Show(d.progressShown);
  currentTrackBox_->ChangeValue(Text(d.currentTrack));
  moved |= errorsBox_->Show(d.errorsShown);
  errorsBox_->ChangeValue(Text(d.errors));
  moved |= abortButton_->Show(d.abortShown);
  // While a run lets the window work, only Abort may act.
  startButton_->Enable(!d.running);
  for (wxChoice* list : lists_) list->Enable(!d.running);
  for (wxWindow* w : {static_cast<wxWindow*>(diskNameBox_), static_cast<wxWindow*>(driveA_),
                      static_cast<wxWindow*>(driveB_)})
    w->Enable(!d.running);
  return moved;
}

void frmFormatter::BringForward() { Raise(); }

// Disables the program's other windows while events run, so nothing else can be started during a
// format; in this one ShowDisplay has disabled the inputs. True lets a nested call return quietly.
void frmFormatter::ProcessEvents() { wxSafeYield(this, true); }

void frmFormatter::OnList(wxCommandEvent& event) {
  // One handler serves all the lists. The control that sent the event is looked up in lists_, and
  // its index is the FormatterList value.
  for (std::size_t k = 0; k < kFormatterListCount; ++k) {
    if (event.GetEventObject() != lists_[k]) continue;
    formatter_.Select(static_cast<FormatterList>(k), lists_[k]->GetSelection());
    // A rule may have put the list back.
    Refresh();
  }
}

void frmFormatter::OnDrive(wxCommandEvent& event) {
  formatter_.SelectDrive(event.GetEventObject() == driveB_ ? kDriveOptionB : kDriveOptionA);
}

void frmFormatter::OnName(wxCommandEvent&) {
  formatter_.SetDiskName(diskNameBox_->GetValue().utf8_string());
}

// The handler stays inside GoFormat for the whole run; the window works meanwhile through
// ProcessEvents.
void frmFormatter::OnStart(wxCommandEvent&) { formatter_.GoFormat(); }

// Arrives from within ProcessEvents while OnStart is still on the stack, so it can only ask the
// run to end.
void frmFormatter::OnAbort(wxCommandEvent&) { formatter_.Abort(); }

// The window stays for the next use and keeps its choices; a run under way
// is asked to stop instead, since its loop still needs the window.
void frmFormatter::OnClose(wxCloseEvent& event) {
  // A close that cannot be refused, such as Close(true) sends, passes on to the code below even
  // during a run.
  if (formatter_.Display().running && event.CanVeto()) {
    formatter_.Abort();
    event.Veto();
    return;
  }
  // The event is not skipped, so the default handling does not follow and Hide is all that happens
  // to the window.
  formatter_.Close(commandLine_);
  Hide();
}

}  // namespace sx::kestre
