// frmListFiles: the image mender's report of the chosen image files, thin
// over MenderReport. It hides the main window while it is open.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kestre/core/mender_report.h"

#include <wx/frame.h>
#include <wx/listctrl.h>

class wxButton;
class wxMenu;
class wxPanel;
class wxStaticBox;
class wxStaticText;

namespace sx::kestre {

inline constexpr char kReportCaption[] =
    "Kestre_Image_Mender - Selected Files Analysis Report";

// Opens the report on the chosen images (the main window's Geometry button,
// once they are chosen and analysed) and hides `mainWindow` until the user
// leaves the report.
class frmListFiles;
frmListFiles* OpenImageMender(wxWindow* mainWindow, const ImageSelection& chosen);

class frmListFiles : public wxFrame {
 public:
  // The menu items.
  enum MenuId {
    mnuTickAll = wxID_HIGHEST + 1,
    mnuUntickAll,
    mnuExecuteResizing,
    mnuFChgDskGeo,
    mnuCancelOperation,
    mnuExit,
    mnuTickSelected,
    mnuUntickSelected,
    mnuPUTickAll,
    mnuPUUntickAll,
    mnuChgDskGeo,
    mnuExit2,
  };

  frmListFiles(wxWindow* mainWindow, const ImageSelection& chosen);

  MenderReport& Report() { return report_; }
  wxListCtrl* FileList() const { return list_; }
  wxMenu* RightClickMenu() const { return popUp_.get(); }
  // Shows the pop-up menu; tests may watch it instead.
  std::function<void(wxMenu&)> showRightClickMenu;

  // Fills and shows the report; hides the main window.
  void ListViewDisplay();

 private:
  class ReportList;

  void Build();
  wxButton* Button(const char* name, const char* caption, const char* tip, void (frmListFiles::*)());
  void BuildMenus();
  void PlaceControls();
  void Refill();
  void FitColumns();
  void ShowSelection();
  void OnCheck(wxListEvent& event, bool tick);
  void OnSelect(wxListEvent& event, bool selected);
  void OnRightClick();
  void FixLength();
  void ChangeTicked();
  void ChangeCurrent();
  void ShowGeometryDialog(GeometryChange& change);
  void Leave();

  wxWindow* mainWindow_;
  MenderReport report_;
  wxPanel* panel_ = nullptr;
  wxStaticBox* geometryFrame_ = nullptr;
  wxButton* cancelButton_ = nullptr;
  wxButton* fixLengthButton_ = nullptr;
  wxButton* changeGeometryButton_ = nullptr;
  // Each caption beside the value it names.
  wxStaticText* fileCountCaption_ = nullptr;
  wxStaticText* fileCountLabel_ = nullptr;
  wxStaticText* totalSizeCaption_ = nullptr;
  wxStaticText* totalSizeLabel_ = nullptr;
  wxStaticText* folderCaption_ = nullptr;
  wxStaticText* folderLabel_ = nullptr;
  wxListCtrl* list_ = nullptr;
  std::unique_ptr<wxMenu> popUp_;
  bool showingSelection_ = false;
  std::optional<std::size_t> clickedRow_;
};

}  // namespace sx::kestre
