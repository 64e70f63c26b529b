// frmFormatter, kestre's disk formatter window: its controls over the
// formatter's choices and runs (kestre/core/formatter.h).
#pragma once

#include <array>
#include <string>

// Project headers with Win32 types first: wx defines TRUE and FALSE.
#include "kestre/core/formatter.h"

#include <wx/dialog.h>

class wxButton;
class wxChoice;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace sx::kestre {

inline constexpr char kFormatterCaption[] = "Kestre Win - Disk Formatter";
inline constexpr char kSectorsTip[] =
    "Normal: 9 Sectors for Single Density, 18 Sectors for Double Density, 36 Sectors for High "
    "Density";
inline constexpr char kSteppingTip[] =
    "Single Step: 40 track on 40 track 5.25 drive or 40 track on 3.5 drive to be used with TI 40 "
    "track FDC. Double Step: 40 track on 80 track 5.25 drive or 40 track on 3.5 drive to be used "
    "with TI 80 track FDC.";

// FormatParms.ini in the current folder, or in the user's configuration
// folder (where Kestre Win.ini goes too) when the current one cannot take it.
std::string FormatParmsPath();

class frmFormatter final : public wxDialog, public FormatterView {
 public:
  // `selectedDrive` is the program's drive text. The choices come from
  // `paramsPath` and go back there when the window closes, unless the
  // program was started with a command line.
  frmFormatter(wxWindow* parent, DriveLayer& layer, std::string& selectedDrive,
               const std::string& paramsPath, bool commandLine);
  ~frmFormatter() override;

  Formatter& Logic() { return formatter_; }

  // FormatterView.
  void ShowWindow() override;
  void Refresh() override;
  void BringForward() override;
  void ProcessEvents() override;

  // The controls, for tests.
  wxRadioButton* DriveOption(int option) const { return option == kDriveOptionB ? driveB_ : driveA_; }
  wxTextCtrl* DiskNameBox() const { return diskNameBox_; }
  wxChoice* List(FormatterList list) const { return lists_[static_cast<std::size_t>(list)]; }
  wxStaticText* SteppingLabel() const { return steppingLabel_; }
  wxStaticText* SectorsLabel() const { return sectorsLabel_; }
  wxTextCtrl* SectorsPerTrackBox() const { return sectorsPerTrackBox_; }
  wxTextCtrl* KbPerDiskBox() const { return kbPerDiskBox_; }
  wxTextCtrl* SectorsPerDiskBox() const { return sectorsPerDiskBox_; }
  wxTextCtrl* ResultingFormatBox() const { return resultingFormatBox_; }
  wxStaticText* CurrentTrackLabel() const { return currentTrackLabel_; }
  wxTextCtrl* CurrentTrackBox() const { return currentTrackBox_; }
  wxTextCtrl* ErrorsBox() const { return errorsBox_; }
  wxButton* StartButton() const { return startButton_; }
  wxButton* AbortButton() const { return abortButton_; }

 private:
  void BuildControls();
  void NameControls();
  wxChoice* AddList(wxWindow* box, FormatterList list);
  void OnList(wxCommandEvent& event);
  void OnDrive(wxCommandEvent& event);
  void OnName(wxCommandEvent& event);
  void OnStart(wxCommandEvent& event);
  void OnAbort(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void ShowChoices();
  bool ShowDisplay();
  void FitControls();

  bool commandLine_;
  bool built_ = false;
  wxRadioButton* driveA_ = nullptr;
  wxRadioButton* driveB_ = nullptr;
  wxTextCtrl* diskNameBox_ = nullptr;
  std::array<wxChoice*, kFormatterListCount> lists_{};
  wxStaticText* steppingLabel_ = nullptr;
  wxStaticText* sectorsLabel_ = nullptr;
  wxTextCtrl* sectorsPerTrackBox_ = nullptr;
  wxTextCtrl* kbPerDiskBox_ = nullptr;
  wxTextCtrl* sectorsPerDiskBox_ = nullptr;
  wxTextCtrl* resultingFormatBox_ = nullptr;
  wxStaticText* currentTrackLabel_ = nullptr;
  wxTextCtrl* currentTrackBox_ = nullptr;
  wxTextCtrl* errorsBox_ = nullptr;
  wxButton* startButton_ = nullptr;
  wxButton* abortButton_ = nullptr;
  Formatter formatter_;
};

}  // namespace sx::kestre
