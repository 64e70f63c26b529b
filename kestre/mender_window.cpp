#include "kestre/mender_window.h"

#include "app/wx/program_icon.h"
#include "kestre/on_screen.h"
#include "kestre/geometry_window.h"
#include "kestre/mender_look.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace sx::kestre {
namespace {

wxString W(const std::string& s) { return wxString::FromUTF8(s); }

// Window size in twips.
constexpr int kWidthTwips = 10875;
// At 96 dots per inch the window is 725 by 403 pixels, borders included.
constexpr int kHeightTwips = 6045;

}  // namespace

// The list shows the report's rows as they are; it keeps no copy of them.
class frmListFiles::ReportList final : public wxListCtrl {
 public:
  ReportList(wxWindow* parent, const MenderReport& report)
      : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_SUNKEN, wxDefaultValidator, "ListView1"),
        report_(report) {
    // In a virtual list the boxes show what OnGetItemIsChecked returns, so a tick has to reach the
    // report before it can appear.
    EnableCheckBoxes();
  }

 private:
  // The list's column number is used as an index into ReportColumns(), so Build must append the
  // columns in that same order.
  wxString OnGetItemText(long item, long column) const override {
    const Column c = ReportColumns()[static_cast<std::size_t>(column)].column;
    return W(report_.Cell(static_cast<std::size_t>(item), c));
  }
  bool OnGetItemIsChecked(long item) const override {
    return report_.Ticked(static_cast<std::size_t>(item));
  }

  const MenderReport& report_;
};

// The caller must not delete the returned window: it destroys itself in Leave().
frmListFiles* OpenImageMender(wxWindow* mainWindow, const ImageSelection& chosen) {
  auto* report = new frmListFiles(mainWindow, chosen);
  report->ListViewDisplay();
  return report;
}

frmListFiles::frmListFiles(wxWindow* mainWindow, const ImageSelection& chosen)
    : wxFrame(mainWindow, wxID_ANY, W(kReportCaption), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE, "frmListFiles"),
      mainWindow_(mainWindow),
      report_(chosen, ui::Parent::Of(static_cast<wxWindow*>(this))) {
  SetIcons(app::ProgramIcons());
  showRightClickMenu = [this](wxMenu& menu) { PopupMenu(&menu); };
  Build();
  BuildMenus();
  SetSize(TwipsToPixels(*this, kWidthTwips, kHeightTwips));
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Leave(); });
}

// Needs panel_ to exist already. The action is a member function pointer, called on this window at
// each click.
wxButton* frmListFiles::Button(const char* name, const char* caption, const char* tip,
                               void (frmListFiles::*action)()) {
  auto* button = new wxButton(panel_, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, name);
  button->SetToolTip(tip);
  button->SetBackgroundColour(MenderButtonColour());
  button->Bind(wxEVT_BUTTON, [this, action](wxCommandEvent&) { (this->*action)(); });
  return button;
}

void frmListFiles::Build() {
  panel_ = new wxPanel(this);
  panel_->SetBackgroundColour(MenderBackground());
  cancelButton_ = Button("Command1", "Cancel Operation", "Cancel operation", &frmListFiles::Leave);
  geometryFrame_ = new wxStaticBox(panel_, wxID_ANY, "TI-99/4A Disk Geometry - Right click to menu",
                                   wxDefaultPosition, wxDefaultSize, 0, "Frame1");
  fixLengthButton_ = Button("Command2", "Fix Length of Ticked Files!", "Resize ticked files",
                            &frmListFiles::FixLength);
  changeGeometryButton_ = Button("Command3", "Change Disk Geometry", "Change Ticked File Geometry",
                                 &frmListFiles::ChangeTicked);
  auto label = [this](const char* name, const char* text) {
    return new wxStaticText(panel_, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, name);
  };
  fileCountCaption_ = label("Label6", "Total Files: ");
  fileCountLabel_ = label("Label2", "");
  totalSizeCaption_ = label("Label5", "Total Files Size:");
  totalSizeLabel_ = label("Label7", "");
  folderCaption_ = label("Label1", "Folder:");
  folderLabel_ = label("Label3", "");

  list_ = new ReportList(panel_, report_);
  // The column widths were made for an 8-point face.
  list_->SetFont(wxFontInfo(8.25));
  for (const ColumnHeading& c : ReportColumns())
    list_->AppendColumn(c.column == Column::Tick ? wxString() : wxString(c.text), wxLIST_FORMAT_LEFT,
                        TwipsToPixels(*this, c.widthTwips));
  list_->Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& e) { OnCheck(e, true); });
  list_->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent& e) { OnCheck(e, false); });
  list_->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) { OnSelect(e, true); });
  list_->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) { OnSelect(e, false); });
  // A right click tells its row first, then asks for the menu; below the
  // rows only the asking comes.
  list_->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent& e) {
    if (e.GetIndex() >= 0) clickedRow_ = static_cast<std::size_t>(e.GetIndex());
    e.Skip();
  });
  list_->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { OnRightClick(); });
  list_->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
    report_.HeadingClicked(ReportColumns()[static_cast<std::size_t>(e.GetColumn())].column);
    Refill();
  });
  panel_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    PlaceControls();
  });
}

void frmListFiles::BuildMenus() {
  auto* file = new wxMenu;
  file->Append(mnuTickAll, "Tick All");
  file->Append(mnuUntickAll, "Untick All");
  file->Append(mnuExecuteResizing, "Execute Resizing");
  file->Append(mnuFChgDskGeo, "Change Disk Geometry");
  file->Append(mnuCancelOperation, "Cancel Operation");
  file->Append(mnuExit, "Exit");
  auto* bar = new wxMenuBar;
  bar->Append(file, "File");
  SetMenuBar(bar);

  // The pop-up is never attached to the menu bar, which deletes its own menus, so this window has
  // to own it.
  popUp_ = std::make_unique<wxMenu>();
  popUp_->Append(mnuTickSelected, "Tick Selected");
  popUp_->Append(mnuUntickSelected, "Untick Selected");
  popUp_->Append(mnuPUTickAll, "Tick All");
  popUp_->Append(mnuPUUntickAll, "Untick All");
  popUp_->AppendSeparator();
  popUp_->Append(mnuChgDskGeo, "Change Disk Geometry");
  popUp_->AppendSeparator();
  popUp_->Append(mnuExit2, "Exit");

  // The action is copied into the handler, since these local helpers are gone by the time a menu
  // command arrives.
  auto on = [this](int id, std::function<void()> action) {
    Bind(wxEVT_MENU, [this, action](wxCommandEvent&) { action(); }, id);
  };
  // Makes a command that calls one of the report's tick methods with a fixed value and then
  // redraws; tick(&MenderReport::TickAll, false) unticks every row.
  auto tick = [this](void (MenderReport::*change)(bool), bool value) {
    return [this, change, value] {
      (report_.*change)(value);
      Refill();
    };
  };
  on(mnuTickAll, tick(&MenderReport::TickAll, true));
  on(mnuPUTickAll, tick(&MenderReport::TickAll, true));
  on(mnuUntickAll, tick(&MenderReport::TickAll, false));
  on(mnuPUUntickAll, tick(&MenderReport::TickAll, false));
  on(mnuTickSelected, tick(&MenderReport::TickSelected, true));
  on(mnuUntickSelected, tick(&MenderReport::TickSelected, false));
  on(mnuExecuteResizing, [this] { FixLength(); });
  on(mnuFChgDskGeo, [this] { ChangeTicked(); });
  // Same caption as the File menu's entry but a different call: this one goes to ChangeCurrent,
  // that one to ChangeTicked.
  on(mnuChgDskGeo, [this] { ChangeCurrent(); });
  for (int id : {mnuCancelOperation, mnuExit, mnuExit2}) on(id, [this] { Leave(); });
}

void frmListFiles::ListViewDisplay() {
  fileCountLabel_->SetLabel(W(report_.TotalFiles()));
  totalSizeLabel_->SetLabel(W(report_.TotalSize()));
  // A folder's own text, where an & is no mnemonic.
  folderLabel_->SetLabel(wxControl::EscapeMnemonics(W(report_.Folder())));
  Refill();
  Show();
  KeepOnScreen(*this);
  if (mainWindow_) mainWindow_->Hide();
  PlaceControls();
}

// The list takes 0.96 of the width and 0.6 of the height; the rest is
// placed around it.
void frmListFiles::PlaceControls() {
  if (!list_) return;
  const wxSize size = panel_->GetClientSize();
  const int gap = FromDIP(6);
  const int line = fileCountCaption_->GetBestSize().y + FromDIP(4);
  const wxSize list(static_cast<int>(size.x * 0.96), static_cast<int>(size.y * 0.6));
  const int left = (size.x - list.x) / 2;
  const int top = FromDIP(18) + 2 * line;
  auto pair = [&](wxStaticText* caption, wxStaticText* value, int x, int y) {
    caption->Move(x, y);
    value->Move(x + caption->GetBestSize().x + gap, y);
  };
  pair(fileCountCaption_, fileCountLabel_, left + gap, FromDIP(18));
  pair(totalSizeCaption_, totalSizeLabel_, left + size.x / 3, FromDIP(18));
  pair(folderCaption_, folderLabel_, left + gap, FromDIP(18) + line);
  list_->SetSize(left, top, list.x, list.y);
  const int buttons = top + list.y + gap;
  fixLengthButton_->Move(left, buttons);
  changeGeometryButton_->Move(left + fixLengthButton_->GetSize().x + gap, buttons);
  const int frameBottom = buttons + fixLengthButton_->GetSize().y + gap;
  geometryFrame_->SetSize(left / 2, FromDIP(2), size.x - left, frameBottom - FromDIP(2));
  cancelButton_->Move(size.x - left - cancelButton_->GetSize().x, frameBottom + gap);
}

void frmListFiles::Refill() {
  list_->SetItemCount(static_cast<long>(report_.Rows()));
  FitColumns();
  ShowSelection();
  list_->Refresh();
}

// A column is at least as wide as its texts ("-- not a V9T9 Disk" was cut).
void frmListFiles::FitColumns() {
  const auto& columns = ReportColumns();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].column == Column::Tick) continue;
    int width = list_->GetTextExtent(wxString(columns[c].text)).x;
    for (std::size_t r = 0; r < report_.Rows(); ++r)
      width = std::max(width, list_->GetTextExtent(W(report_.Cell(r, columns[c].column))).x);
    // The design's width unless the texts need more, or the columns would
    // not all fit: then what the texts need.
    const int design = TwipsToPixels(*this, columns[c].widthTwips);
    width = std::max(width + FromDIP(12), std::min(design, width + FromDIP(24)));
    if (list_->GetColumnWidth(static_cast<int>(c)) != width) list_->SetColumnWidth(static_cast<int>(c), width);
  }
}

// The report's selection onto the list, without taking the list's events
// for the user's.
void frmListFiles::ShowSelection() {
  // Setting a row's state raises the same select events as a click. While the flag is up OnSelect
  // ignores them; otherwise they would be written back into the report during this loop.
  showingSelection_ = true;
  for (std::size_t row = 0; row < report_.Rows(); ++row)
    list_->SetItemState(static_cast<long>(row), report_.Selected(row) ? wxLIST_STATE_SELECTED : 0,
                        wxLIST_STATE_SELECTED);
  showingSelection_ = false;
}

void frmListFiles::OnCheck(wxListEvent& event, bool tick) {
  report_.CheckBoxClicked(static_cast<std::size_t>(event.GetIndex()), tick);
  Refill();
}

void frmListFiles::OnSelect(wxListEvent& event, bool selected) {
  // A negative index names no row, and the cast below would turn it into a huge row number.
  if (showingSelection_ || event.GetIndex() < 0) return;
  report_.Select(static_cast<std::size_t>(event.GetIndex()), selected);
}

void frmListFiles::OnRightClick() {
  const std::optional<std::size_t> row = clickedRow_;
  clickedRow_.reset();
  if (!report_.RightClick(row)) return;
  Refill();
  showRightClickMenu(*popUp_);
}

void frmListFiles::FixLength() {
  report_.FixLength();
  Refill();
}

// The report supplies each GeometryChange and this window only the dialog for it. The callback
// returns when that dialog has closed.
void frmListFiles::ChangeTicked() {
  report_.ChangeTickedGeometry([this](GeometryChange& c) { ShowGeometryDialog(c); });
  Refill();
}

void frmListFiles::ChangeCurrent() {
  report_.ChangeCurrentGeometry([this](GeometryChange& c) { ShowGeometryDialog(c); });
  Refill();
}

void frmListFiles::ShowGeometryDialog(GeometryChange& change) {
  // The dialog lives only for this call, so it does not outlast the change it refers to. The
  // result of ShowModal is not needed, as the outcome is kept in the change.
  frmChangeGeometry dialog(this, change);
  dialog.ShowModal();
  // The row may show a new geometry while the next dialog is up.
  list_->Refresh();
}

// Shared by the Cancel button, the menus and the close box. Destroy() defers the deletion of a
// frame until pending events are handled, so the handler that called this can still return into
// the window.
void frmListFiles::Leave() {
  if (mainWindow_) mainWindow_->Show();
  Hide();
  Destroy();
}

}  // namespace sx::kestre
