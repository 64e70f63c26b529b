/*
 * Builds the main window and joins it to logic_ in both directions. What the user does goes down
 * as calls such as Menu, Toolbar or SelectDrive; news comes back through Changed, which reads the
 * named part again from logic_ and redraws it. Rectangles are given in design pixels and scaled by
 * three ProportionalLayout objects, one each for the client area, the progress panel and the
 * splash. The constructor has to build the controls and layouts before SetView hands the window to
 * logic_, because the view calls use them without testing for null.
 */
#include "kestre/form1.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

#include "app/wx/program_icon.h"
#include "kestre/about_window.h"
#include "kestre/model_list.h"
#include "kestre/on_screen.h"
#include "kestre/options_window.h"
#include "kestre/pictures.h"
#include "kestre/proportional_layout.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/dnd.h>
#include <wx/fontenum.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace sx::kestre {
namespace {

// The window's inner size that the rectangles below are drawn for.
const wxSize kDesign(696, 430);
// The progress panel's own coordinate space. Placed at {8, 304} in the window's design it reaches
// x = 688 and y = 426, inside the 696 by 430 of kDesign.
const wxSize kProgressDesign(680, 122);
// Must equal the rectangle BuildSplash gives the panel, 696 by 430 - 36 = 394; otherwise its
// pictures would scale differently from the window around them.
const wxSize kSplashDesign(696, 394);
// Top edges in design pixels. The drive list runs from 36 to 88, the volume list from 92 to 144,
// and the file list starts at 148, so the gaps are 4 each.
constexpr int kCatalogTop = 36;
constexpr int kFilesTop = 148;
constexpr int kProgressTop = 304;

constexpr int kDriveWidths[] = {60, 55, 45, 40, 60, 50, 300};
// The least widths; each column takes what its texts need beyond them.
constexpr int kVolumeWidths[] = {90, 55, 45, 40, 60, 55, 70, 50, 40, 40, 40};
constexpr int kFileWidths[] = {104, 100, 45, 100, 90, 100, 120};

// Paired by index with kToolbarButtons in BuildToolbar. The loop there is bounded by the buttons,
// not by this array, so a new button needs its picture here at the same position.
const char* const kToolPictures[] = {"format.png",  "read.png",     "write.png",
                                     "catalog.png", "geometry.png", "help.png"};

// Taking the array by reference makes the compiler refuse one that does not have exactly three
// bytes. Their order is red, green, blue.
wxColour Rgb(const unsigned char (&rgb)[3]) { return wxColour(rgb[0], rgb[1], rgb[2]); }

// A face the machine has, else the family's own.
wxFont FontOf(const char* face, wxFontFamily family, double points, bool bold) {
  wxFontInfo info(points);
  info.Family(family).Bold(bold);
  if (wxFontEnumerator::IsValidFacename(face)) info.FaceName(face);
  return wxFont(info);
}

// wxWidgets reads what follows a tab in a menu label as the shortcut key, so no separate
// accelerator table is needed. The shortcut must point to a string, empty for none, because its
// first character is read.
wxString Accelerated(const MenuItem& item) {
  wxString label = wxString::FromUTF8(item.caption);
  if (*item.shortcut) label += "\t" + wxString::FromUTF8(item.shortcut);
  return label;
}

// Puts the kind first, then each cell after a tab, so that rows of three lists with different
// column counts can share one trace file.
std::string Tsv(const std::string& kind, const ModelList& list, long row) {
  std::string line = kind;
  for (int c = 0; c < list.GetColumnCount(); ++c) line += "\t" + list.Cell(row, c).utf8_string();
  return line + "\n";
}

}  // namespace

// A file dropped on the window is listed as an image.
class ImageDropTarget final : public wxFileDropTarget {
 public:
  explicit ImageDropTarget(MainLogic& logic) : logic_(logic) {}
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    if (names.empty()) return false;
    // Of several files dropped together, the first is the one listed.
    const std::string path = names[0].utf8_string();
    // The program a file is dragged from waits until OnDropFiles returns, so the listing is queued
    // for afterwards. The path is captured by value because names does not last that long.
    wxTheApp->CallAfter([this, path] { logic_.GetImageCatalog(path); });
    return true;
  }

 private:
  MainLogic& logic_;
};

int ToolId(MainCommand command) { return kIdToolFirst + static_cast<int>(command); }
// The enumerator's value is the offset from the base, which lets the file list's popup turn an
// identifier back into its command by subtraction.
int MenuId(MainCommand command) { return kIdMenuFirst + static_cast<int>(command); }

// The toolkit's text uses a bare LF as line end, so "a\r\nb" becomes "a\nb". Bytes that are not
// valid UTF-8 make FromUTF8 return an empty string.
wxString ControlText(const std::string& text) {
  wxString s = wxString::FromUTF8(text);
  s.Replace("\r\n", "\n");
  return s;
}

Form1::Form1(std::filesystem::path settingsFile, MainActions actions)
    : wxFrame(nullptr, wxID_ANY, kMainTitle), logic_(std::move(settingsFile), std::move(actions)) {
  SetIcons(app::ProgramIcons());
  BuildMenus();
  BuildToolbar();
  client_ = new wxPanel(this, wxID_ANY);
  client_->SetBackgroundColour(Rgb(kBackgroundRgb));
  // wxAutoBufferedPaintDC requires this style. It also stops the system from erasing the panel
  // before each paint, which would flicker.
  client_->SetBackgroundStyle(wxBG_STYLE_PAINT);
  client_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(client_);
    const wxSize size = client_->GetClientSize();
    // Asked for at the panel's current size, so the picture stretches with the window.
    const wxBitmap background = PictureBitmap("background.png", size);
    if (background.IsOk())
      dc.DrawBitmap(background, 0, 0);
    else {
      // With wxBG_STYLE_PAINT nothing else clears the panel, so without a picture the whole
      // surface has to be filled here.
      dc.SetBackground(client_->GetBackgroundColour());
      dc.Clear();
    }
  });
  // Must exist before BuildControls and BuildSplash, which place their controls in it.
  layout_ = std::make_unique<ProportionalLayout>(*client_, kDesign);
  BuildControls();
  BuildProgressArea();
  BuildSplash();
  // The design's pixels at the display's scale: the controls keep their
  // places among text of the scaled size.
  SetClientSize(FromDIP(kDesign));
  // Bound only after everything is built: ApplyLayouts goes through all three layouts and lists
  // and would meet null pointers earlier.
  client_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    ApplyLayouts();
    // The background is drawn to the panel's size, so a resize has to repaint all of it and not
    // just the strip uncovered.
    client_->Refresh();
    e.Skip();
  });
  Bind(wxEVT_CLOSE_WINDOW, &Form1::OnClose, this);
  // The window takes ownership of the drop target and deletes it.
  SetDropTarget(new ImageDropTarget(logic_));
  // From here on logic_ can call Changed. The calls that follow bring the controls up to the state
  // logic_ already had before it knew its view.
  logic_.SetView(this);
  PlaceControls();
  ShowAreas();
  ShowProgress();
  NameControls();
}

// The names the window and its controls are known by, as the user's
// scripts and the tests find them; the drive options share one name, as
// the members of one group.
void Form1::NameControls() {
  SetName("Form1");
  const std::pair<wxWindow*, const char*> names[] = {
      {GetToolBar(), "Toolbar1"},
      {optionA_, "Option1"},
      {optionB_, "Option1"},
      {pathBox_, "Text4"},
      {driveList_, "ListView1"},
      {volumeList_, "ListView3"},
      {fileList_, "ListView2"},
      {hexBox_, "Text1"},
      {progressPanel_, "Frame2"},
      {readWriteTitle_, "lblReadWrite"},
      {statusBox_, "Text2"},
      {errorsBox_, "txtErrors"},
      {abortButton_, "cmdAbort"},
      {splashPanel_, "Frame3"},
  };
  for (const auto& [control, name] : names) control->SetName(name);
}

// logic_ is a member and is destroyed after this body, so it first loses its pointer to a window
// that is about to go.
Form1::~Form1() { logic_.SetView(nullptr); }

void Form1::BuildMenus() {
  auto* bar = new wxMenuBar;
  for (const MenuDefinition& m : MainMenus()) {
    auto* menu = new wxMenu;
    for (const MenuItem& item : m.items) {
      // A null caption stands for a separator, which gets neither an identifier nor a handler.
      if (!item.caption) {
        menu->AppendSeparator();
        continue;
      }
      menu->Append(MenuId(item.command), Accelerated(item));
      // The command is copied into the handler, which outlives the loop and the item it refers to.
      Bind(wxEVT_MENU, [this, c = item.command](wxCommandEvent&) { logic_.Menu(c); },
           MenuId(item.command));
    }
    bar->Append(menu, wxString::FromUTF8(m.caption));
  }
  SetMenuBar(bar);
}

void Form1::BuildToolbar() {
  wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT | wxTB_FLAT);
  const wxSize picture = FromDIP(wxSize(32, 32));
  bar->SetToolBitmapSize(picture);
  for (std::size_t i = 0; i < std::size(kToolbarButtons); ++i) {
    const ToolbarButton& b = kToolbarButtons[i];
    bar->AddTool(ToolId(b.command), b.caption, PictureBitmap(kToolPictures[i], picture), b.toolTip);
    Bind(wxEVT_TOOL, [this, c = b.command](wxCommandEvent&) { logic_.Toolbar(c); },
         ToolId(b.command));
  }
  // Tools added to a wxToolBar appear only once it is realized, so this follows the loop.
  bar->Realize();
}

void Form1::BuildControls() {
  const wxFont bold = client_->GetFont().Bold();
  driveLabel_ = new wxStaticText(client_, wxID_ANY, "Drive:");
  // wxRB_GROUP starts a group that the next radio button joins, so choosing one clears the other.
  // B: has to be created directly after A: for that.
  optionA_ = new wxRadioButton(client_, kIdOptionA, "A:", wxDefaultPosition, wxDefaultSize,
                               wxRB_GROUP);
  optionB_ = new wxRadioButton(client_, kIdOptionB, "B:");
  for (wxWindow* w : {static_cast<wxWindow*>(driveLabel_), static_cast<wxWindow*>(optionA_),
                      static_cast<wxWindow*>(optionB_)})
    w->SetFont(bold);
  optionA_->SetValue(true);
  for (wxRadioButton* option : {optionA_, optionB_})
    option->Bind(wxEVT_RADIOBUTTON, [this, option](wxCommandEvent&) {
      // The label itself is the drive's name, so its text must stay the one that Changed compares
      // with SelectedDrive().
      logic_.SelectDrive(option->GetLabel().utf8_string());
    });
  layout_->Place(driveLabel_, {8, 10, 46, 20});
  layout_->Place(optionA_, {56, 8, 48, 22});
  layout_->Place(optionB_, {108, 8, 48, 22});

  fileLabel_ = new wxStaticText(client_, wxID_ANY, "File:");
  pathBox_ = new wxTextCtrl(client_, wxID_ANY, ControlText(logic_.PathBox()));
  layout_->Place(fileLabel_, {176, 10, 32, 20});
  layout_->Place(pathBox_, {212, 6, 476, 24});

  // Shows one row or none. The cell function dereferences DriveCells() without a test and so
  // relies on the row count being 0 when there is nothing to show; the volume list works in the
  // same way.
  driveList_ = new ModelList(
      client_, kIdDriveList, kDriveColumns, kDriveWidths,
      {[this] { return std::size_t{logic_.DriveCells() ? 1u : 0u}; },
       [this](std::size_t, std::size_t c) { return logic_.DriveCells()->at(c); }, nullptr});
  volumeList_ = new ModelList(
      client_, kIdVolumeList, kVolumeColumns, kVolumeWidths,
      {[this] { return std::size_t{logic_.VolumeCells() ? 1u : 0u}; },
       [this](std::size_t, std::size_t c) { return logic_.VolumeCells()->at(c); }, nullptr});
  // Row numbers index logic_.FileRows() directly, so after those rows change the list has to be
  // reloaded, which Changed does for MainPart::Lists.
  fileList_ = new ModelList(
      client_, kIdFileList, kFileColumns, kFileWidths,
      {[this] { return logic_.FileRows().size(); },
       [this](std::size_t r, std::size_t c) { return logic_.FileRows()[r].cells.at(c); },
       [this](std::size_t r) { return logic_.FileRows()[r].checked; }});
  fileList_->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) {
    // Queued so that the control finishes its own event before the logic runs, which may come back
    // through Changed and reload this very list.
    CallAfter([this, row = e.GetIndex()] { logic_.ActivateFileRow(static_cast<std::size_t>(row)); });
  });
  // The TI menu's file work on the row clicked.
  fileList_->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent& e) {
    // A click beside the rows gives index -1, which the cast turns into the largest size_t; the
    // range test below then refuses it like a row past the end. Rows without a file get no menu
    // either.
    const auto row = static_cast<std::size_t>(e.GetIndex());
    if (row >= logic_.FileRows().size() || !logic_.FileRows()[row].file) return;
    wxMenu menu;
    static constexpr std::pair<MainCommand, const char*> kItems[] = {
        {MainCommand::ViewFile, "&View File"},
        {MainCommand::GetFile, "&Get File (TIFILES)..."},
        {MainCommand::RenameFile, "&Rename File..."},
        {MainCommand::ProtectFile, "Protect / &Unprotect File"},
        {MainCommand::DeleteFile, "&Delete File"}};
    for (const auto& [command, caption] : kItems) menu.Append(MenuId(command), caption);
    // Bound to the menu itself, which sees the event before the window does. As it is not skipped,
    // the window's handler for the same identifier, which knows no row, does not run as well.
    menu.Bind(wxEVT_MENU, [this, row](wxCommandEvent& m) {
      // Undoes MenuId. The result is the right command only while MainCommand::Format has the
      // value 0.
      const auto command = static_cast<MainCommand>(m.GetId() - MenuId(MainCommand::Format));
      CallAfter([this, command, row] { logic_.FileCommand(command, row); });
    });
    // Returns when the menu has closed, so a menu on the stack lives long enough for its own
    // events.
    fileList_->PopupMenu(&menu);
  });
  // Hands the tick to logic_, whose FileRows() the list takes its check marks from.
  fileList_->Bind(wxEVT_LIST_ITEM_CHECKED, [this](wxListEvent& e) {
    logic_.SetChecked(static_cast<std::size_t>(e.GetIndex()), true);
  });
  fileList_->Bind(wxEVT_LIST_ITEM_UNCHECKED, [this](wxListEvent& e) {
    logic_.SetChecked(static_cast<std::size_t>(e.GetIndex()), false);
  });

  // Without wrapping, each line of the dump stays on one row, and with the fixed-width font below
  // its columns stay aligned.
  hexBox_ = new wxTextCtrl(client_, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL | wxVSCROLL);
  hexBox_->SetFont(FontOf("Courier New", wxFONTFAMILY_TELETYPE, 9, false));
  hexBox_->Hide();
  sourceLabel_ = new wxStaticText(client_, wxID_ANY, "Source:");
  destinationLabel_ = new wxStaticText(client_, wxID_ANY, "Destntn:");
  sourceLabel_->Hide();
  destinationLabel_->Hide();
}

void Form1::BuildProgressArea() {
  progressPanel_ = new wxPanel(client_, wxID_ANY);
  progressPanel_->SetBackgroundColour(Rgb(kBackgroundRgb));
  progressLayout_ = std::make_unique<ProportionalLayout>(*progressPanel_, kProgressDesign);
  readWriteTitle_ =
      new wxStaticText(progressPanel_, wxID_ANY, ControlText(logic_.Progress().title));
  readWriteTitle_->SetFont(FontOf("Arial", wxFONTFAMILY_SWISS, 14.25, true));
  auto* doing = new wxStaticText(progressPanel_, wxID_ANY, "Doing now:");
  statusBox_ = new wxTextCtrl(progressPanel_, wxID_ANY, wxEmptyString, wxDefaultPosition,
                              wxDefaultSize, wxTE_READONLY);
  abortButton_ = new wxButton(progressPanel_, kIdAbort, "Abort");
  abortButton_->SetBackgroundColour(wxColour(255, 192, 192));
  // During a transfer a click gets here because ProcessEvents lets pending events run.
  abortButton_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { logic_.Abort(); });
  errorsBox_ = new wxTextCtrl(progressPanel_, wxID_ANY, wxEmptyString, wxDefaultPosition,
                              wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY | wxVSCROLL);
  errorsBox_->SetBackgroundColour(wxColour(255, 255, 192));
  progressLayout_->Place(readWriteTitle_, {8, 2, 400, 30});
  progressLayout_->Place(doing, {8, 42, 80, 20});
  progressLayout_->Place(statusBox_, {92, 38, 460, 24});
  progressLayout_->Place(abortButton_, {564, 34, 108, 30});
  progressLayout_->Place(errorsBox_, {8, 68, 664, 50});
}

void Form1::BuildSplash() {
  splashPanel_ = new wxPanel(client_, wxID_ANY);
  splashPanel_->SetBackgroundColour(Rgb(kBackgroundRgb));
  splashLayout_ = std::make_unique<ProportionalLayout>(*splashPanel_, kSplashDesign);
  splashLayout_->Place(new PictureWindow(splashPanel_, "splash-title.png"), {24, 10, 648, 140});
  const char* const pictures[] = {"splash-console.png", "splash-floppy525.png",
                                  "splash-floppy35.png", "splash-drive.png"};
  // The left edges come to 24, 190, 356 and 522: pictures 150 wide with 16 between them. The last
  // ends at 672, the right edge of the title above (24 + 648).
  for (int i = 0; i < 4; ++i)
    splashLayout_->Place(new PictureWindow(splashPanel_, pictures[i]),
                         {24 + i * 166, 176, 150, 150});
  layout_->Place(splashPanel_, {0, kCatalogTop, kDesign.x, kDesign.y - kCatalogTop});
}

void Form1::PlaceControls() {
  const ProgressArea& p = logic_.Progress();
  // The two labels need a strip at the left. With them the lists start at 72 and are 616 wide,
  // without them at 8 and 680 wide; the right edge stays at 688.
  const int left = p.sourceLabelsShown ? 72 : 8;
  const int width = kDesign.x - 8 - left;
  layout_->Place(destinationLabel_, {8, 54, 62, 20});
  layout_->Place(sourceLabel_, {8, 110, 62, 20});
  layout_->Place(driveList_, {left, kCatalogTop, width, 52});
  layout_->Place(volumeList_, {left, 92, width, 52});
  // The lists end at 300 above the progress panel, or at 424 without it, which leaves 152 or 276
  // for files and hex dump.
  const int bottom = p.shown ? kProgressTop - 4 : kDesign.y - 6;
  const int height = bottom - kFilesTop;
  // With the dump shown the file list keeps 45 percent, rounded down: 68 of 152, which leaves 80
  // for the dump after a gap of 4.
  const int files = logic_.HexShown() ? height * 45 / 100 : height;
  layout_->Place(fileList_, {8, kFilesTop, kDesign.x - 16, files});
  layout_->Place(hexBox_, {8, kFilesTop + files + 4, kDesign.x - 16, height - files - 4});
  layout_->Place(progressPanel_, {8, kProgressTop, kProgressDesign.x, kProgressDesign.y});
  ApplyLayouts();
}

// The areas' own layouts too: where the system sizes the window at once
// (Windows), no later size event places their controls.
void Form1::ApplyLayouts() {
  layout_->Apply();
  // Columns are not windows, so the layout cannot resize them; their widths are scaled separately
  // by its font scale.
  const double scale = layout_->FontScale(client_->GetClientSize());
  for (ModelList* list : {driveList_, volumeList_, fileList_}) list->ScaleColumns(scale);
  progressLayout_->Apply();
  splashLayout_->Apply();
}

// The splash and the catalog area exclude each other. The hex box, the two labels and the progress
// panel need their own flag from logic_ as well; the drive choice is left alone and stays usable
// under either.
void Form1::ShowAreas() {
  const bool splash = logic_.SplashOnTop();
  const ProgressArea& p = logic_.Progress();
  splashPanel_->Show(splash);
  for (wxWindow* w : {static_cast<wxWindow*>(fileLabel_), static_cast<wxWindow*>(pathBox_),
                      static_cast<wxWindow*>(driveList_), static_cast<wxWindow*>(volumeList_),
                      static_cast<wxWindow*>(fileList_)})
    w->Show(!splash);
  hexBox_->Show(!splash && logic_.HexShown());
  sourceLabel_->Show(!splash && p.sourceLabelsShown);
  destinationLabel_->Show(!splash && p.sourceLabelsShown);
  progressPanel_->Show(!splash && p.shown);
  if (splash) splashPanel_->Raise();
}

void Form1::ShowProgress() {
  const ProgressArea& p = logic_.Progress();
  readWriteTitle_->SetLabel(ControlText(p.title));
  // ChangeValue, unlike SetValue, raises no text event, so a refresh cannot pass for typing.
  statusBox_->ChangeValue(ControlText(p.status));
  errorsBox_->ChangeValue(ControlText(p.errors));
  errorsBox_->Show(p.errorsShown);
  abortButton_->Show(p.abortShown);
}

// Carries only the name of the part, so logic_ must have stored its new state before calling.
void Form1::Changed(MainPart part) {
  switch (part) {
    case MainPart::Lists:
      driveList_->Reload();
      volumeList_->Reload();
      fileList_->Reload();
      // Reads the rows back from the list controls and therefore comes after all three reloads.
      WriteListTrace();
      return;
    case MainPart::PathBox:
      pathBox_->ChangeValue(ControlText(logic_.PathBox()));
      return;
    case MainPart::Drive:
      (logic_.SelectedDrive() == "B:" ? optionB_ : optionA_)->SetValue(true);
      return;
    case MainPart::Areas:
      ShowAreas();
      return;
    case MainPart::Hex:
      // The dump takes its room from the file list, so the rectangles are set anew before the
      // visibility.
      hexBox_->ChangeValue(ControlText(logic_.HexText()));
      PlaceControls();
      ShowAreas();
      return;
    case MainPart::Progress:
      ShowProgress();
      PlaceControls();
      ShowAreas();
      return;
  }
}

void Form1::Focus(MainList list) {
  switch (list) {
    case MainList::Drive: driveList_->SetFocus(); break;
    case MainList::Volume: volumeList_->SetFocus(); break;
    case MainList::Files: fileList_->SetFocus(); break;
  }
}

void Form1::ProcessEvents() {
  // With true, a call made while a yield is already running returns quietly instead of raising an
  // assertion. The windows stay enabled meanwhile, so the user can ask for a second command during
  // a transfer.
  if (wxTheApp) wxTheApp->Yield(true);
}

void Form1::ShowWindow() {
  Show();
  KeepOnScreen(*this);
  // Paints at once, so the window is not blank if the caller goes on working before the event loop
  // runs.
  Update();
}

void Form1::CloseWindow() { Close(); }

void Form1::ShowOptions() {
  if (!options_) options_ = new OptionsWindow(this);
  options_->Show();
  KeepOnScreen(*options_);
  options_->Raise();
}

void Form1::ShowAbout() {
  if (!about_) about_ = new AboutWindow(this);
  about_->Show();
  KeepOnScreen(*about_);
  about_->Raise();
}

void Form1::WriteListTrace() const {
  const char* trace = std::getenv(kListTraceVariable);
  // Unset and empty both mean that no trace is wanted.
  if (!trace || !*trace) return;
  std::string text;
  for (long r = 0; r < driveList_->GetItemCount(); ++r) text += Tsv("drive", *driveList_, r);
  for (long r = 0; r < volumeList_->GetItemCount(); ++r) text += Tsv("volume", *volumeList_, r);
  for (long r = 0; r < fileList_->GetItemCount(); ++r) text += Tsv("file", *fileList_, r);
  text += "end\n";
  // Whole or not at all, for a reader that watches the file.
  const std::string partial = std::string(trace) + ".part";
  {
    // The inner block closes the stream before the rename: its buffered text must be on disk, and
    // Windows does not rename a file held open this way.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
  }
  // A failed rename leaves an earlier trace standing. This overload reports the error instead of
  // throwing it into a list update.
  std::error_code ignored;
  std::filesystem::rename(partial, trace, ignored);
}

void Form1::OnClose(wxCloseEvent& event) {
  if (!closing_) {
    // Set before the teardown, so a further close event goes straight to Skip and Unload runs
    // once.
    closing_ = true;
    logic_.Unload();
    // The other windows (the mender's, the formatter's) go with the main one.
    for (wxWindow* w : wxTopLevelWindows)
      if (w != this) w->Destroy();
  }
  // The default handler destroys the frame; without Skip the window would stay.
  event.Skip();
}

}  // namespace sx::kestre
