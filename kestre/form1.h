// kestre's main window: toolbar, menus, drive choice, path box, the three
// catalog lists, the hex box, the progress area and the splash screen over
// a background picture, all thin over MainLogic (kestre/core/main_logic.h).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

// Project headers with Win32 types first: wx defines TRUE and FALSE.
#include "kestre/core/main_logic.h"

#include <wx/frame.h>

class wxButton;
class wxPanel;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace sx::kestre {

class ModelList;
class PictureWindow;
class ProportionalLayout;

// Window identifiers that tests and the toolbar share.
enum Form1Id {
  kIdOptionA = wxID_HIGHEST + 100,
  kIdOptionB,
  kIdAbort,
  kIdDriveList,
  kIdVolumeList,
  kIdFileList,
  kIdToolFirst = wxID_HIGHEST + 200,  // one per toolbar button, in order
  kIdMenuFirst = wxID_HIGHEST + 300,  // one per MainCommand, as menu items
};
// The identifier of a toolbar button or a menu item of `command`.
int ToolId(MainCommand command);
int MenuId(MainCommand command);

inline constexpr char kMainTitle[] = "Kestre Win";
// The window's background, 0xF8EAE9 in BGR order.
inline constexpr unsigned char kBackgroundRgb[3] = {0xE9, 0xEA, 0xF8};
// Where the window writes what its lists show, when set (for scripts and
// tests that watch it from outside).
inline constexpr char kListTraceVariable[] = "KESTRE_LIST_TRACE";

class Form1 : public wxFrame, public MainView {
 public:
  Form1(std::filesystem::path settingsFile, MainActions actions = {});
  ~Form1() override;

  MainLogic& Logic() { return logic_; }

  // MainView.
  void Changed(MainPart part) override;
  void Focus(MainList list) override;
  void ProcessEvents() override;
  void ShowWindow() override;
  void CloseWindow() override;
  void ShowOptions() override;
  void ShowAbout() override;
  ui::Parent Window() override { return ui::Parent::Of(static_cast<wxWindow*>(this)); }

  // The controls, for the program's other windows and for tests.
  ModelList* DriveList() const { return driveList_; }
  ModelList* VolumeList() const { return volumeList_; }
  ModelList* FileList() const { return fileList_; }
  wxTextCtrl* PathBox() const { return pathBox_; }
  wxTextCtrl* HexBox() const { return hexBox_; }
  wxPanel* ProgressPanel() const { return progressPanel_; }
  wxPanel* SplashPanel() const { return splashPanel_; }
  wxTextCtrl* StatusBox() const { return statusBox_; }
  wxTextCtrl* ErrorsBox() const { return errorsBox_; }
  wxButton* AbortButton() const { return abortButton_; }
  wxStaticText* ReadWriteTitle() const { return readWriteTitle_; }
  wxRadioButton* Option(int index) const { return index == 0 ? optionA_ : optionB_; }
  wxWindow* OptionsDialog() const { return options_; }
  wxWindow* AboutDialog() const { return about_; }

 private:
  void BuildMenus();
  void BuildToolbar();
  void BuildControls();
  void BuildProgressArea();
  void BuildSplash();
  void NameControls();
  // The catalog area's rectangles follow what is shown in it.
  void PlaceControls();
  void ApplyLayouts();
  void ShowAreas();
  void ShowProgress();
  void WriteListTrace() const;
  void OnClose(wxCloseEvent& event);

  MainLogic logic_;
  wxPanel* client_ = nullptr;
  std::unique_ptr<ProportionalLayout> layout_;
  wxStaticText* driveLabel_ = nullptr;
  wxRadioButton* optionA_ = nullptr;
  wxRadioButton* optionB_ = nullptr;
  wxStaticText* fileLabel_ = nullptr;
  wxTextCtrl* pathBox_ = nullptr;
  ModelList* driveList_ = nullptr;
  ModelList* volumeList_ = nullptr;
  ModelList* fileList_ = nullptr;
  wxTextCtrl* hexBox_ = nullptr;
  wxStaticText* sourceLabel_ = nullptr;
  wxStaticText* destinationLabel_ = nullptr;
  wxPanel* progressPanel_ = nullptr;
  std::unique_ptr<ProportionalLayout> progressLayout_;
  wxStaticText* readWriteTitle_ = nullptr;
  wxTextCtrl* statusBox_ = nullptr;
  wxTextCtrl* errorsBox_ = nullptr;
  wxButton* abortButton_ = nullptr;
  wxPanel* splashPanel_ = nullptr;
  std::unique_ptr<ProportionalLayout> splashLayout_;
  wxWindow* options_ = nullptr;
  wxWindow* about_ = nullptr;
  bool closing_ = false;
};

// A text of kestre (UTF-8, lines ending in CR LF) as the toolkit's
// controls take it.
wxString ControlText(const std::string& text);

}  // namespace sx::kestre
