// The main window's Read, Write and Format: the transfers and the formatter
// window over the main window's logic, which shows their progress area,
// path box, hex box and lists.
#pragma once

#include <memory>

// Project headers with Win32 types first: wx defines TRUE and FALSE.
#include "kestre/core/main_logic.h"
#include "kestre/core/transfers.h"
#include "kestre/formatter_window.h"

#include <wx/weakref.h>

class wxCloseEvent;
class wxWindow;

namespace sx::kestre {

class MainTransfers final : public TransferView {
 public:
  // `logic` has its window set already; it outlives this object.
  explicit MainTransfers(MainLogic& logic);
  ~MainTransfers() override;
  MainTransfers(const MainTransfers&) = delete;
  MainTransfers& operator=(const MainTransfers&) = delete;

  DiskTransfers& Transfers() { return transfers_; }
  wxWindow* MainWindow() const { return main_.get(); }
  // Null until the formatter window is first shown.
  wxWindow* FormatterWindow() const { return formatter_.get(); }
  // The formatter window, made on first use, shown with the focus.
  frmFormatter& ShowFormatterWindow();

  // TransferView.
  ProgressArea& Progress() override { return logic_.Progress(); }
  void ProgressChanged() override { logic_.ProgressChanged(); }
  void BringCatalogToFront() override { logic_.BringCatalogToFront(); }
  void ProcessEvents() override { logic_.ProcessEvents(); }
  void BringForward() override;
  void ShowImagePath(const std::string& path) override { logic_.SetPathBox(path); }
  void ShowHexDump(const Sector& sector) override { logic_.ShowHexDump(sector); }
  void ClearHexDump() override { logic_.ClearHexBox(); }
  Formatter& ShowFormatter() override { return ShowFormatterWindow().Logic(); }

 private:
  void OnMainClose(wxCloseEvent& event);

  MainLogic& logic_;
  wxWeakRef<wxWindow> main_;
  DiskTransfers transfers_;
  wxWeakRef<frmFormatter> formatter_;
};

// Read, Write and Format of the main window, carried out by one
// MainTransfers that the actions keep.
MainActions TransferActions(MainLogic& logic);

}  // namespace sx::kestre
