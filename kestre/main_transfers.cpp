#include "kestre/main_transfers.h"

#include "ui/wx/wx_ui.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/window.h>

namespace sx::kestre {

MainTransfers::MainTransfers(MainLogic& logic)
    : logic_(logic), main_(ui::ParentWindow(logic.Window())), transfers_(logic.Layer(), logic, *this) {
  if (main_) main_->Bind(wxEVT_CLOSE_WINDOW, &MainTransfers::OnMainClose, this);
}

MainTransfers::~MainTransfers() {
  if (main_) main_->Unbind(wxEVT_CLOSE_WINDOW, &MainTransfers::OnMainClose, this);
}

frmFormatter& MainTransfers::ShowFormatterWindow() {
  if (!formatter_) {
    formatter_ = new frmFormatter(main_.get(), logic_.Layer(),
                                  logic_.SelectedDriveText(), FormatParmsPath(),
                                  logic_.CommandLineFlag());
    // The main window's drive options follow the formatter's, from the
    // drive its saved choices took on.
    auto follow = [this] { logic_.SelectDrive(std::string(logic_.SelectedDrive())); };
    formatter_->Logic().OnDriveChosen(follow);
    follow();
  }
  formatter_->ShowWindow();
  formatter_->SetFocus();
  return *formatter_;
}

void MainTransfers::BringForward() {
  if (!main_) return;
  main_->Raise();
  main_->Update();
}

// The transfer's loop runs below this event on the stack and needs the
// window: it is asked to stop instead, and the window stays.
void MainTransfers::OnMainClose(wxCloseEvent& event) {
  const bool formatting = formatter_ && formatter_->Logic().Display().running;
  if ((transfers_.Busy() || formatting) && event.CanVeto()) {
    logic_.Abort();
    event.Veto();
    return;
  }
  event.Skip();
}

namespace {

// While a transfer runs, the main window's toolbar and menus and the
// formatter window wait for it: the events the transfer lets through would
// otherwise start a second piece of work on the same drive.
class CommandsHeld {
 public:
  CommandsHeld(wxWindow* main, wxWindow* formatter) : formatter_(formatter) {
    if (auto* frame = dynamic_cast<wxFrame*>(main)) {
      tools_ = frame->GetToolBar();
      menus_ = frame->GetMenuBar();
    }
    Enable(false);
  }
  ~CommandsHeld() { Enable(true); }
  CommandsHeld(const CommandsHeld&) = delete;
  CommandsHeld& operator=(const CommandsHeld&) = delete;

 private:
  void Enable(bool on) {
    if (tools_) tools_->Enable(on);
    if (menus_)
      for (std::size_t m = 0; m < menus_->GetMenuCount(); ++m) menus_->EnableTop(m, on);
    if (formatter_) formatter_->Enable(on);
  }

  wxWeakRef<wxToolBar> tools_;
  wxWeakRef<wxMenuBar> menus_;
  wxWeakRef<wxWindow> formatter_;
};

}  // namespace

MainActions TransferActions(MainLogic& logic) {
  auto windows = std::make_shared<MainTransfers>(logic);
  MainActions actions;
  actions.diskRead = [windows](MainLogic&, const std::string& drive, const std::string& image) {
    const CommandsHeld held(windows->MainWindow(), windows->FormatterWindow());
    return windows->Transfers().DiskRead(drive, image);
  };
  // The write's offer to format works in the formatter window.
  actions.diskWrite = [windows](MainLogic&, const std::string& image, const std::string& drive) {
    const CommandsHeld held(windows->MainWindow(), nullptr);
    return windows->Transfers().DiskWrite(image, drive);
  };
  actions.diskFormat = [windows](MainLogic&) { windows->ShowFormatterWindow(); };
  return actions;
}

}  // namespace sx::kestre
