#include "kestre/main_transfers.h"

#include "ui/wx/wx_ui.h"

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

MainActions TransferActions(MainLogic& logic) {
  auto windows = std::make_shared<MainTransfers>(logic);
  MainActions actions;
  actions.diskRead = [windows](MainLogic&, const std::string& drive, const std::string& image) {
    return windows->Transfers().Disk_Read(drive, image);
  };
  actions.diskWrite = [windows](MainLogic&, const std::string& image, const std::string& drive) {
    return windows->Transfers().Disk_Write(image, drive);
  };
  actions.diskFormat = [windows](MainLogic&) { windows->ShowFormatterWindow(); };
  return actions;
}

}  // namespace sx::kestre
