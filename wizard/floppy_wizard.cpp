// Project headers first: the Win32 types must be seen before wx defines TRUE.
#include "wizard/floppy_wizard.h"

#include "diagnostics/drive_reports.h"
#include "driver/check_driver.h"
#include "app/wx/about_box.h"
#include "app/wx/program_icon.h"
#include "wizard/about.h"
#include "wizard/notices.h"
#include "platform/device_path.h"

#include <cctype>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace sx::wizard {
namespace {

wxString W(const std::string& s) { return wxString::FromUTF8(s); }

// The ui side turns the address back into a wxWindow*, so it must be one.
ui::Parent AsParent(wxWindow* window) { return ui::Parent::Of(window); }

// These tie the controls to the handlers in the event tables, so a control whose events are wanted
// must be created with the id its table names.
enum ControlId {
  kIdAbout = 101,
  kIdTestInstallation = 103,
  kIdFunctionChoice = 104,
  kIdSkipBadSectors = 105,
  kIdFormatFilter = 106,
  kIdBrowse = 107,
  kIdLayoutChoice = 108,
  kIdDiagnosticChoice = 113,
};

std::string Utf8(const wxString& s) { return s.utf8_string(); }

// Whether a control on the page, as the user sees it, has `key` as its
// mnemonic.
bool ClaimsMnemonic(wxWindow* window, char key) {
  for (wxWindow* child : window->GetChildren()) {
    // A hidden or disabled child is passed over with everything inside it, so its letter stays
    // free for the wizard's buttons.
    if (!child->IsShown() || !child->IsEnabled()) continue;
    if (auto* control = dynamic_cast<wxControl*>(child);
        control && MnemonicOf(Utf8(control->GetLabel())) == key) {
      return true;
    }
    // Controls can sit inside other windows, so the search goes down the whole tree. `key` is in
    // upper case, as OnCharHook passes it.
    if (ClaimsMnemonic(child, key)) return true;
  }
  return false;
}

}  // namespace

// Gives the page an empty vertical sizer, which the window owns from SetSizer on. The derived
// constructors fill it through `top_`, and the wizard's constructor later reads the page's
// smallest size from it.
PageBase::PageBase(FloppyWizard* wizard) : wxWizardPage(wizard), wizard_(wizard) {
  top_ = new wxBoxSizer(wxVERTICAL);
  SetSizer(top_);
}

// The label and field belong to `parent`, but the sizer belongs to nobody until the caller adds it
// to a layout. Because of wxTE_PROCESS_ENTER the field reports Enter as wxEVT_TEXT_ENTER, which
// the wizard's constructor binds to an empty handler.
LabelledRow MakeLabelledRow(wxWindow* parent, const wxString& label) {
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
  auto* field = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxTE_PROCESS_ENTER);
  sizer->Add(field, 1, wxALIGN_CENTER_VERTICAL);
  return {sizer, field};
}

// ---- Welcome page ---------------------------------------------------------

wxBEGIN_EVENT_TABLE(WelcomePage, wxWizardPage)
  EVT_WIZARD_PAGE_CHANGING(wxID_ANY, WelcomePage::OnChanging)
  EVT_WIZARD_PAGE_SHOWN(wxID_ANY, WelcomePage::OnShown)
  EVT_BUTTON(kIdAbout, WelcomePage::OnAbout)
  EVT_BUTTON(kIdTestInstallation, WelcomePage::OnTestInstallation)
wxEND_EVENT_TABLE()

WelcomePage::WelcomePage(FloppyWizard* wizard) : PageBase(wizard) {
  auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
  auto* title = new wxStaticText(this, wxID_ANY, W("Welcome to the Sectorix Wizard!\n"));
  title->SetFont(title->GetFont().Bold().Larger());
  titleRow->Add(title, 0, wxALIGN_BOTTOM);
  titleRow->AddStretchSpacer();
  titleRow->Add(new wxButton(this, kIdAbout, W("&About/Donate...")), 0, wxALIGN_CENTER_VERTICAL);
  top_->Add(titleRow, 0, wxEXPAND);

  top_->Add(new wxStaticLine(this), 0, wxEXPAND | wxTOP | wxBOTTOM, 6);
  top_->Add(new wxStaticText(this, wxID_ANY,
                             W("This allows you to read non-standard floppy disk formats\n"
                               "on a standard PC running Windows NT/2000/XP.\n"
                               "\n"
                               "3½\", 5¼\", Single, Double, and High Density are supported."),
                             wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
            1, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, 12);

  auto* hintRow = new wxBoxSizer(wxHORIZONTAL);
  hintRow->Add(new wxStaticText(this, wxID_ANY,
                                W("For the extended disk formats, you\n"
                                  "should install the Sectorix disk driver.\n")),
               0, wxALIGN_CENTER_VERTICAL);
  hintRow->AddStretchSpacer();
  hintRow->Add(new wxButton(this, kIdTestInstallation, W("&Test installation...")), 0,
               wxALIGN_CENTER_VERTICAL);
  top_->Add(hintRow, 0, wxEXPAND);
}

// The neighbour is looked up at each call and not stored, because the later pages do not exist yet
// while this one is being constructed.
wxWizardPage* WelcomePage::GetNext() const { return wizard_->Function(); }

void WelcomePage::OnShown(wxWizardEvent& event) {
  // The toolkit focuses the page's first control, the About button, so
  // Enter would open the About box instead of moving on.
  if (wxWindow* next = wizard_->FindWindow(wxID_FORWARD)) next->SetFocus();
  // Without Skip the event would end here, and FloppyWizard::OnShown, which sets the state of the
  // Back button, would not run for this page.
  event.Skip();
}

void WelcomePage::OnChanging(wxWizardEvent& event) {
  // Always drive A:, whatever drive is stored; only a warning.
  driver::CheckDriver(platform::DevicePath('A'));
  // The result of the check is not used and the event is not vetoed here, so the user can go on
  // after a warning.
  event.Skip();
}

void WelcomePage::OnAbout(wxCommandEvent&) {
  app::AboutBox box(wxTheApp->GetTopWindow() ? wxTheApp->GetTopWindow() : wizard_, kWizardTitle,
               AboutHeading(), kAboutNotice, AboutLines());
  box.ShowModal();
}

void WelcomePage::OnTestInstallation(wxCommandEvent&) {
  diagnostics::DriveSummary(kWizardClientTag);
}

// ---- Function page --------------------------------------------------------

wxBEGIN_EVENT_TABLE(FunctionPage, wxWizardPage)
  EVT_WIZARD_PAGE_CHANGED(wxID_ANY, FunctionPage::OnChanged)
  EVT_WIZARD_PAGE_CHANGING(wxID_ANY, FunctionPage::OnChanging)
  EVT_RADIOBOX(kIdFunctionChoice, FunctionPage::OnChoice)
wxEND_EVENT_TABLE()

FunctionPage::FunctionPage(FloppyWizard* wizard) : PageBase(wizard), logic_(wizard->Sel()) {
  top_->Add(new wxStaticText(this, wxID_ANY, W(kFunctionQuestion)), 0, wxEXPAND);
  top_->Add(new wxStaticLine(this), 0, wxEXPAND);
  top_->AddSpacer(6);
  wxArrayString labels;
  // The position of a label is the number that the page logic later receives for the choice, so
  // the labels must keep the order of FunctionChoices.
  for (const FunctionChoice& c : FunctionChoices()) labels.Add(W(c.label));
  choice_ = new wxRadioBox(this, kIdFunctionChoice, wxEmptyString, wxDefaultPosition,
                           wxDefaultSize, labels, 3, wxRA_SPECIFY_ROWS);
  top_->Add(choice_, 0, wxEXPAND);
  top_->AddStretchSpacer();
  description_ = new wxStaticText(this, wxID_ANY, W(kFunctionInitialDescription));
  top_->Add(description_, 0, wxEXPAND | wxTOP, 6);
  top_->AddStretchSpacer();
}

wxWizardPage* FunctionPage::GetPrev() const { return wizard_->Welcome(); }
wxWizardPage* FunctionPage::GetNext() const { return wizard_->Drive(); }

void FunctionPage::OnChanged(wxWizardEvent&) {
  // Setting the selection from code sends no radio box event, so OnChoice does not run and the
  // description has to be set here as well.
  choice_->SetSelection(logic_.ShownChoice());
  description_->SetLabel(W(FunctionPageLogic::DescriptionOf(choice_->GetSelection())));
  Layout();
}

void FunctionPage::OnChoice(wxCommandEvent&) {
  description_->SetLabel(W(FunctionPageLogic::DescriptionOf(choice_->GetSelection())));
  Layout();
}

void FunctionPage::OnChanging(wxWizardEvent& event) {
  // The direction is not looked at, so the choice is handed to the logic on Back as well as on
  // Next. Until then a click changes only the description.
  logic_.Leave(choice_->GetSelection());
  event.Skip();
}

// ---- Drive page -----------------------------------------------------------

wxBEGIN_EVENT_TABLE(DrivePage, wxWizardPage)
  EVT_WIZARD_PAGE_CHANGED(wxID_ANY, DrivePage::OnChanged)
  EVT_WIZARD_PAGE_CHANGING(wxID_ANY, DrivePage::OnChanging)
  EVT_CHECKBOX(kIdSkipBadSectors, DrivePage::OnSkip)
wxEND_EVENT_TABLE()

DrivePage::DrivePage(FloppyWizard* wizard) : PageBase(wizard), logic_(wizard->Sel()) {
  const WizardSettings& s = wizard->Settings();
  // The heading and the bottom text chosen here are replaced whenever the page is entered, but
  // they are the ones present when the wizard's constructor measures the page.
  heading_ = new wxStaticText(this, wxID_ANY, W(DrivePageLogic::InitialHeading(s.operation)),
                              wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  top_->Add(heading_, 0, wxALIGN_CENTER_HORIZONTAL);
  top_->Add(new wxStaticLine(this), 0, wxEXPAND | wxBOTTOM, 6);

  wxArrayString rows;
  for (const char* row : kDriveRows) rows.Add(W(row));
  drives_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(100, 32), rows, wxLB_SINGLE);
  drives_->SetMinSize(wxSize(100, 32));
  // The cast covers both ends of the range with one test: a stored drive of -1 becomes a huge
  // unsigned number, fails the comparison and gives row 0, just as a number past the last row
  // does.
  drives_->SetSelection(static_cast<unsigned>(s.drive) < rows.size() ? s.drive : 0);
  drives_->SetFirstItem(0);
  top_->Add(drives_, 1, wxEXPAND | wxBOTTOM, 6);

  const auto boxes = DriveCheckBoxes();
  // One index serves the labels, the controls and the flags in DriveView, so the option constants
  // and DriveCheckBoxes must stay in step. Only the skip box needs an id of its own, since it is
  // the only one with a handler.
  for (int i = 0; i < kDriveOptionCount; ++i) {
    options_[i] = new wxCheckBox(this, i == kSkipBadSectors ? static_cast<int>(kIdSkipBadSectors) : static_cast<int>(wxID_ANY),
                                 W(boxes[i].label));
  }
  auto* row1 = new wxBoxSizer(wxHORIZONTAL);
  row1->Add(options_[kSkipBadSectors], 1, wxRIGHT, 6);
  row1->Add(options_[kMarkBadSectors], 1);
  auto* row2 = new wxBoxSizer(wxHORIZONTAL);
  row2->Add(options_[kAutoDetect], 1, wxRIGHT, 6);
  row2->Add(options_[kSlowStepRate], 1);
  top_->Add(row1, 0, wxEXPAND | wxBOTTOM, 4);
  top_->Add(row2, 0, wxEXPAND | wxBOTTOM, 4);
  top_->Add(options_[kVerifyWhileFormat], 0, wxBOTTOM, 4);
  // This holds until the page is first entered; from then on the view's `enabled` flag decides.
  options_[kVerifyWhileFormat]->Disable();

  top_->Add(new wxStaticLine(this), 0, wxEXPAND | wxBOTTOM, 6);
  bottom_ = new wxStaticText(this, wxID_ANY, W(DrivePageLogic::InitialBottom(s.operation)),
                             wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  top_->Add(bottom_, 0, wxALIGN_CENTER_HORIZONTAL);
}

wxWizardPage* DrivePage::GetPrev() const { return wizard_->Function(); }

// The operation is read at the time of the call, so the path follows the current settings.
// Diagnostics leads to a page that has no next one, and the other operations lead to the format
// list.
wxWizardPage* DrivePage::GetNext() const {
  if (wizard_->Settings().operation == formats::Operation::Diagnostics) {
    return wizard_->Diagnostics();
  }
  return wizard_->Format();
}

void DrivePage::OnChanged(wxWizardEvent&) {
  // The logic works out the whole state of the page in one call, and the controls are then
  // overwritten with it. Anything the user changes afterwards exists only in the controls until
  // OnChanging reads it.
  const DriveView view = logic_.Show();
  for (int i = 0; i < kDriveOptionCount; ++i) {
    options_[i]->SetValue(view.ticked[i]);
    options_[i]->Show(view.visible[i]);
    options_[i]->Enable(view.enabled[i]);
  }
  heading_->SetLabel(W(view.heading));
  bottom_->SetLabel(W(view.bottom));
  drives_->SetSelection(view.row);
  // Hidden boxes take up no room in their sizers and the new texts may differ in width, so the
  // page has to be laid out again.
  Layout();
}

void DrivePage::OnSkip(wxCommandEvent&) {
  // This changes only whether the box can be clicked. Its tick stays as it was, and OnChanging
  // still reads it.
  options_[kMarkBadSectors]->Enable(DrivePageLogic::MarkEnabled(options_[kSkipBadSectors]->GetValue()));
}

void DrivePage::OnChanging(wxWizardEvent& event) {
  std::array<bool, kDriveOptionCount> ticked{};
  // Hidden and disabled boxes are read too, so the logic receives a value for each option and has
  // to judge by itself which ones count.
  for (int i = 0; i < kDriveOptionCount; ++i) ticked[i] = options_[i]->GetValue();
  const int row = drives_->GetSelection();
  // With no row selected the list returns wxNOT_FOUND, which is passed on as row 0.
  logic_.Leave(ticked, row == wxNOT_FOUND ? 0 : row);
  event.Skip();
}

// ---- Format page ----------------------------------------------------------

wxBEGIN_EVENT_TABLE(FormatPage, wxWizardPage)
  EVT_WIZARD_PAGE_CHANGED(wxID_ANY, FormatPage::OnChanged)
  EVT_WIZARD_PAGE_CHANGING(wxID_ANY, FormatPage::OnChanging)
  EVT_CHOICE(kIdFormatFilter, FormatPage::OnFilter)
wxEND_EVENT_TABLE()

FormatPage::FormatPage(FloppyWizard* wizard)
    : PageBase(wizard), logic_(wizard->Sel(), wizard->Access()) {
  auto* headRow = new wxBoxSizer(wxHORIZONTAL);
  heading_ = new wxStaticText(this, wxID_ANY, W(FormatPageLogic::InitialHeading()));
  headRow->Add(heading_, 0, wxALIGN_CENTER_VERTICAL);
  wxArrayString items;
  for (std::string_view item : formats::NameFilter::Items()) items.Add(W(std::string(item)));
  filter_ = new wxChoice(this, kIdFormatFilter, wxDefaultPosition, wxDefaultSize, items);
  // An item must be selected before FilterItem is called further down, or the first fill would get
  // an empty filter text. Selecting from code does not trigger OnFilter, which is why the
  // constructor fills the list itself.
  filter_->SetSelection(0);
  headRow->Add(filter_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
  headRow->Add(new wxStaticText(this, wxID_ANY, W("formats listed):")), 0, wxALIGN_CENTER_VERTICAL);
  top_->Add(headRow, 0, wxBOTTOM, 4);
  top_->Add(new wxStaticLine(this), 0, wxEXPAND | wxBOTTOM, 6);

  list_ = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxSize(350, 150), 0, nullptr,
                        wxLB_SINGLE | wxLB_HSCROLL);
  list_->SetMinSize(wxSize(350, 150));
  top_->Add(list_, 1, wxEXPAND | wxBOTTOM, 6);
  rule_ = new wxStaticLine(this);
  top_->Add(rule_, 0, wxEXPAND | wxBOTTOM, 6);
  hint_ = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxALIGN_CENTRE_HORIZONTAL);
  top_->Add(hint_, 0, wxALIGN_CENTER_HORIZONTAL);

  logic_.Fill(FilterItem());
  ShowItems();
}

wxWizardPage* FormatPage::GetPrev() const { return wizard_->Drive(); }

wxWizardPage* FormatPage::GetNext() const {
  // A null next page makes this the last one, so the forward button finishes the wizard when the
  // operation is Format. The other operations still need a file.
  if (wizard_->Settings().operation == formats::Operation::Format) return nullptr;
  return wizard_->File();
}

// The filter travels as the text of the item and not as its position, so the strings from
// NameFilter::Items serve both as labels and as the values the logic works with.
std::string FormatPage::FilterItem() const {
  const int i = filter_->GetSelection();
  return i == wxNOT_FOUND ? std::string() : filter_->GetString(i).utf8_string();
}

// Hands the list's current row to the logic, which otherwise knows nothing of the user's clicks;
// call it before any logic step that depends on the selection. No selection must become nullopt,
// because wxNOT_FOUND is -1 and would turn into a huge index as a size_t.
void FormatPage::TakeSelection() {
  const int i = list_->GetSelection();
  logic_.SelectItem(i == wxNOT_FOUND ? std::nullopt : std::optional<std::size_t>(i));
}

void FormatPage::ShowItems() {
  // Holds back repainting while the list is rebuilt. Each Freeze needs its Thaw, so no return may
  // be added between the two.
  list_->Freeze();
  list_->Clear();
  wxArrayString texts;
  for (const FormatItem& item : logic_.Items()) texts.Add(W(item.text));
  if (!texts.empty()) list_->Append(texts);
  if (auto selected = logic_.SelectedItem()) {
    list_->SetSelection(static_cast<int>(*selected));
    // Set after the selection, which can scroll the list by itself, so that the logic's top row
    // decides what is in view.
    list_->SetFirstItem(static_cast<int>(logic_.TopItem()));
  }
  list_->Thaw();
  hint_->SetLabel(W(logic_.Hint()));
  hint_->Show(logic_.HintVisible());
  rule_->Show(logic_.HintVisible());
  Layout();
}

void FormatPage::OnChanged(wxWizardEvent& event) {
  heading_->SetLabel(W(logic_.Heading()));
  Layout();
  // Only an arrival by Next refills the list. On the way back from the file page the rows, the
  // selection and the scroll position stay as the user left them.
  if (event.GetDirection()) {
    logic_.Shown(true, FilterItem());
    ShowItems();
  }
}

void FormatPage::OnFilter(wxCommandEvent&) {
  // The row number refers to the list as it is now, so it must be taken before FilterChanged
  // replaces the items.
  TakeSelection();
  logic_.FilterChanged(FilterItem());
  ShowItems();
}

void FormatPage::OnChanging(wxWizardEvent& event) {
  TakeSelection();
  // The logic may refuse the move, and the veto then keeps the user on this page. It gets the page
  // as the parent for any dialog it opens.
  if (!logic_.Leaving(event.GetDirection(), AsParent(this))) {
    event.Veto();
    return;
  }
  event.Skip();
}

// ---- File page ------------------------------------------------------------

wxBEGIN_EVENT_TABLE(FilePage, wxWizardPage)
  EVT_WIZARD_PAGE_CHANGED(wxID_ANY, FilePage::OnChanged)
  EVT_WIZARD_PAGE_CHANGING(wxID_ANY, FilePage::OnChanging)
  EVT_CHOICE(kIdLayoutChoice, FilePage::OnLayout)
  EVT_BUTTON(kIdBrowse, FilePage::OnBrowse)
wxEND_EVENT_TABLE()

FilePage::FilePage(FloppyWizard* wizard)
    : PageBase(wizard), logic_(wizard->Sel(), wizard->Access()) {
  const WizardSettings& s = wizard->Settings();
  heading_ = new wxStaticText(this, wxID_ANY, W(FilePageLogic::InitialHeading(s.operation)),
                              wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
  top_->Add(heading_, 0, wxALIGN_CENTER_HORIZONTAL);
  top_->Add(new wxStaticLine(this), 0, wxEXPAND);
  top_->AddSpacer(6);
  const LabelledRow row = MakeLabelledRow(this, W("File: "));
  fileRow_ = row.sizer;
  file_ = row.field;
  ShowFile(s.fileName);
  top_->Add(fileRow_, 0, wxEXPAND | wxBOTTOM, 6);

  auto* layoutRow = new wxBoxSizer(wxHORIZONTAL);
  layoutRow->Add(new wxStaticText(this, wxID_ANY, wxEmptyString), 0, wxALIGN_CENTER_VERTICAL);
  // These entries stand in the control while the wizard's constructor measures the page; OnChanged
  // replaces them with the real layouts.
  wxArrayString placeholders;
  for (const char* p : kFilePlaceholders) placeholders.Add(W(p));
  layouts_ = new wxChoice(this, kIdLayoutChoice, wxDefaultPosition, wxDefaultSize, placeholders);
  layoutRow->Add(layouts_, 1, wxALIGN_CENTER_VERTICAL);
  top_->Add(layoutRow, 0, wxEXPAND | wxBOTTOM, 6);

  browse_ = new wxButton(this, kIdBrowse, W("B&rowse..."));
  top_->Add(browse_, 0, wxALIGN_RIGHT);
  top_->AddStretchSpacer();
  top_->Add(new wxStaticText(this, wxID_ANY, W(kFileBottomText)), 0, wxALIGN_CENTER_HORIZONTAL);
}

wxWizardPage* FilePage::GetPrev() const { return wizard_->Format(); }

// A path longer than the field shows its start, where the folder is told,
// not its end scrolled into view; again once the page has taken the focus,
// which on Windows selects the whole text and scrolls to its end.
void FilePage::ShowFile(const std::string& name) {
  // ChangeValue, unlike SetValue, sends no text event.
  file_->ChangeValue(W(name));
  ShowFileStart();
  CallAfter(&FilePage::ShowFileStart);
}

void FilePage::ShowFileStart() {
  file_->SetInsertionPoint(0);
  file_->ShowPosition(0);
}

void FilePage::OnChanged(wxWizardEvent&) {
  const FileView view = logic_.Shown();
  heading_->SetLabel(W(view.heading));
  ShowFile(view.fileName);
  wxArrayString texts;
  for (const std::string& t : view.layouts) texts.Add(W(t));
  layouts_->Set(texts);
  // Set drops the old selection. If there are no layouts, nothing is selected and the other
  // handlers pass wxNOT_FOUND to the logic.
  if (!texts.empty()) layouts_->SetSelection(view.selected);
  Layout();
}

void FilePage::OnLayout(wxCommandEvent&) {
  // The name is taken from the field and not from the settings, so what the user has typed is the
  // starting point for the new name.
  ShowFile(logic_.LayoutChanged(file_->GetValue().utf8_string(), layouts_->GetSelection()));
}

void FilePage::OnBrowse(wxCommandEvent&) {
  const auto result =
      logic_.Browse(file_->GetValue().utf8_string(), layouts_->GetSelection(), AsParent(this));
  // No result leaves the name and the layout as they were.
  if (!result) return;
  ShowFile(result->fileName);
  // Selecting from code does not trigger OnLayout, so the name just shown is not worked over a
  // second time.
  layouts_->SetSelection(result->layout);
}

void FilePage::OnChanging(wxWizardEvent& event) {
  const int selected = layouts_->GetSelection();
  // Runs on Back as well as Next, so a typed name reaches the logic either way. The layout text is
  // fetched only for a valid index, because GetString must not be called with wxNOT_FOUND.
  logic_.Leaving(file_->GetValue().utf8_string(), selected,
                 selected == wxNOT_FOUND ? std::string() : layouts_->GetString(selected).utf8_string());
  event.Skip();
}

// ---- The wizard -----------------------------------------------------------

FloppyWizard::FloppyWizard(const std::string& title, WizardSettings& settings,
                           ChosenFormat& chosen, DriveAccess access)
    // Resizable, so that the lists can show more rows; the page area below
    // stays the smallest size.
    : wxWizard(nullptr, wxID_ANY, W(title), app::ProgramBitmap(), wxDefaultPosition,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      settings_(settings),
      chosen_(chosen),
      access_(std::move(access)) {
  SetIcons(app::ProgramIcons());
  // Page events travel up from the page to the wizard, so these two handlers serve all pages,
  // provided a page that handles the same event skips it.
  Bind(wxEVT_WIZARD_BEFORE_PAGE_CHANGED, &FloppyWizard::OnBeforeChange, this);
  Bind(wxEVT_WIZARD_PAGE_SHOWN, &FloppyWizard::OnShown, this);
  // wxGTK presses the default button on an Enter that no handler takes,
  // even in a field made to keep its Enter: typing a name and pressing
  // Enter must not start a transfer.
  Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});
  Bind(wxEVT_CHAR_HOOK, &FloppyWizard::OnCharHook, this);
  // The pages are children of the wizard, which destroys them. They read its settings, selection
  // and drive access in their constructors, so those members must be set first. The drive page
  // must exist before the diagnostics page, which stores the pointer to it; the others ask the
  // wizard for their neighbours when needed.
  welcome_ = new WelcomePage(this);
  function_ = new FunctionPage(this);
  drive_ = new DrivePage(this);
  diagnostics_ = new DiagnosticsPage(this, Sel(), drive_);
  format_ = new FormatPage(this);
  file_ = new FilePage(this);

  // The page area is as large as the largest page as constructed.
  wxSize size(50, 100);
  // IncTo raises width and height separately: pages of 300x200 and 250x260 give 300x260, which is
  // larger than either. A new page must be added to this list, or its contents may be cut off.
  for (wxWindow* page : std::initializer_list<wxWindow*>{welcome_, function_, drive_, diagnostics_,
                                                         format_, file_}) {
    if (wxSizer* sizer = page->GetSizer()) size.IncTo(sizer->GetMinSize());
  }
  SetPageSize(size);
}

// On Windows the toolkit hands an Alt+letter to the dialog handling of the
// page that holds the focus, which never passes it on to the wizard's own
// buttons: Back, Next, Finish and Cancel take their letters here, unless a
// control of the page claims the letter (as "Skip &bad sectors" does).
void FloppyWizard::OnCharHook(wxKeyEvent& event) {
  // Skipping first lets each early return below pass the key on unchanged; only a key that is used
  // takes this back.
  event.Skip();
  // Alt together with Ctrl is left alone, because Windows reports AltGr that way and it is used
  // for typing characters.
  if (!event.AltDown() || event.ControlDown()) return;
  const int code = event.GetKeyCode();
  // The range is tested before isalpha, which is undefined for values outside unsigned char, and
  // key codes for special keys can be larger. A letter then goes on in upper case, so 'b' is
  // compared as 'B'.
  if (code < 0 || code > 0x7F || !std::isalpha(code)) return;
  const char key = static_cast<char>(std::toupper(code));
  if (wxWizardPage* page = GetCurrentPage(); page && ClaimsMnemonic(page, key)) return;
  // Next and Finish are the same button under wxID_FORWARD, so the letter is read from the label
  // it carries at the moment. A hidden or disabled button is passed over.
  for (int id : {wxID_BACKWARD, wxID_FORWARD, wxID_CANCEL}) {
    wxWindow* button = FindWindow(id);
    if (!button || !button->IsShown() || !button->IsEnabled() ||
        MnemonicOf(Utf8(button->GetLabel())) != key) {
      continue;
    }
    event.Skip(false);
    wxCommandEvent click(wxEVT_BUTTON, id);
    // The toolkit tells Back from Next by the object that sent the event, so the click must name
    // its button. Sent this way it takes the path of a real click, including the checks made when
    // a page is left.
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    return;
  }
}

bool FloppyWizard::RunFrom(bool first) {
  // Cleared for each run, so an earlier run of the same wizard cannot count as the end of this
  // one.
  finishing_ = false;
  const bool ended = RunWizard(first ? static_cast<wxWizardPage*>(welcome_) : function_);
  // Both parts are needed. If the last page vetoes Finish, `finishing_` stays true, and a Cancel
  // after that is told apart only by the false result of RunWizard.
  return ended && finishing_;
}

void FloppyWizard::OnBeforeChange(wxWizardEvent& event) {
  const wxWizardPage* page = event.GetPage();
  // The toolkit ends the run as if finished when Back leads nowhere.
  if (!event.GetDirection() && page->GetPrev() == nullptr) {
    event.Veto();
    return;
  }
  // Noted before the page itself is asked whether it may be left. On the format page with the
  // Format operation, Next gives true; on the drive page it gives false, since a page always
  // follows. Going back resets it.
  finishing_ = event.GetDirection() && page->GetNext() == nullptr;
  event.Skip();
}

void FloppyWizard::OnShown(wxWizardEvent& event) {
  // The toolkit enables Back on every page but the one the run started
  // from, whatever page lies before it.
  if (wxWindow* back = FindWindow(wxID_BACKWARD)) {
    // A run that starts on the function page is an example: the welcome page lies before it, so
    // Back is enabled although the run did not begin there.
    back->Enable(event.GetPage()->GetPrev() != nullptr);
  }
  event.Skip();
}

}  // namespace sx::wizard
