// The wizard window and its pages. The pages are thin: their rules live in
// the logic classes of wizard/page_logic.h.
#pragma once

#include "wizard/diagnostics_page.h"
#include "wizard/page_logic.h"
#include "wizard/settings.h"

#include <wx/wizard.h>

// Declares a wxWizard window and the pages it leads through, from the welcome text to the choice
// of disk image file. FloppyWizard holds references to the caller's settings and chosen format and
// owns the state of one run; Sel() bundles the three for the logic objects inside the pages. A
// page's answers therefore land in shared data that later pages read, not in messages between
// pages. The page order comes from the GetPrev and GetNext overrides, which wxWizard calls while
// running, so an answer may differ from one call to the next.
class wxButton;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxRadioBox;
class wxStaticLine;
class wxStaticText;
class wxTextCtrl;

namespace sx::wizard {

// Breaks a cycle: the pages store a pointer to the wizard, while the wizard, defined last, returns
// pointers to the pages.
class FloppyWizard;

// Every page: no bitmap of its own, one vertical sizer.
class PageBase : public wxWizardPage {
 public:
  explicit PageBase(FloppyWizard* wizard);
  FloppyWizard* Wizard() const { return wizard_; }

 protected:
  FloppyWizard* wizard_;
  wxBoxSizer* top_;
};

class WelcomePage : public PageBase {
 public:
  explicit WelcomePage(FloppyWizard* wizard);
  // With no previous page, wxWizard disables the Back button here.
  wxWizardPage* GetPrev() const override { return nullptr; }
  wxWizardPage* GetNext() const override;

 private:
  void OnShown(wxWizardEvent& event);
  void OnChanging(wxWizardEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnTestInstallation(wxCommandEvent& event);
  // Keep this macro last in the class. It contains access specifiers of its own, so members
  // declared after it would not stay private.
  wxDECLARE_EVENT_TABLE();
};

class FunctionPage : public PageBase {
 public:
  explicit FunctionPage(FloppyWizard* wizard);
  wxWizardPage* GetPrev() const override;
  wxWizardPage* GetNext() const override;
  wxRadioBox* Choice() const { return choice_; }
  wxStaticText* Description() const { return description_; }

 private:
  void OnChanged(wxWizardEvent& event);
  void OnChanging(wxWizardEvent& event);
  void OnChoice(wxCommandEvent& event);
  FunctionPageLogic logic_;
  wxRadioBox* choice_;
  wxStaticText* description_;
  wxDECLARE_EVENT_TABLE();
};

class DrivePage : public PageBase {
 public:
  explicit DrivePage(FloppyWizard* wizard);
  wxWizardPage* GetPrev() const override;
  wxWizardPage* GetNext() const override;
  wxListBox* Drives() const { return drives_; }
  // `option` must be a DriveOption value, 0 to 4; the array access does not check it.
  wxCheckBox* Option(int option) const { return options_[option]; }
  wxStaticText* Heading() const { return heading_; }
  wxStaticText* Bottom() const { return bottom_; }

 private:
  void OnChanged(wxWizardEvent& event);
  void OnChanging(wxWizardEvent& event);
  void OnSkip(wxCommandEvent& event);
  DrivePageLogic logic_;
  wxStaticText* heading_;
  wxStaticText* bottom_;
  wxListBox* drives_;
  // Indexed by DriveOption, and null until the check boxes are created.
  std::array<wxCheckBox*, kDriveOptionCount> options_{};
  wxDECLARE_EVENT_TABLE();
};

class FormatPage : public PageBase {
 public:
  explicit FormatPage(FloppyWizard* wizard);
  wxWizardPage* GetPrev() const override;
  wxWizardPage* GetNext() const override;
  wxListBox* List() const { return list_; }
  wxChoice* Filter() const { return filter_; }
  wxStaticText* Hint() const { return hint_; }
  FormatPageLogic& Logic() { return logic_; }

 private:
  void OnChanged(wxWizardEvent& event);
  void OnChanging(wxWizardEvent& event);
  void OnFilter(wxCommandEvent& event);
  std::string FilterItem() const;
  void TakeSelection();
  void ShowItems();
  // Keeps its rows, items and selection between showings, so coming back from the file page needs
  // no new query of the drive.
  FormatPageLogic logic_;
  wxStaticText* heading_;
  wxChoice* filter_;
  wxListBox* list_;
  wxStaticLine* rule_;
  wxStaticText* hint_;
  wxDECLARE_EVENT_TABLE();
};

class FilePage : public PageBase {
 public:
  explicit FilePage(FloppyWizard* wizard);
  wxWizardPage* GetPrev() const override;
  // With no next page, wxWizard labels the forward button Finish.
  wxWizardPage* GetNext() const override { return nullptr; }
  wxTextCtrl* File() const { return file_; }
  wxChoice* Layouts() const { return layouts_; }
  wxStaticText* Heading() const { return heading_; }

 private:
  void ShowFile(const std::string& name);
  void ShowFileStart();
  void OnChanged(wxWizardEvent& event);
  void OnChanging(wxWizardEvent& event);
  void OnLayout(wxCommandEvent& event);
  void OnBrowse(wxCommandEvent& event);
  FilePageLogic logic_;
  wxStaticText* heading_;
  wxBoxSizer* fileRow_;
  wxTextCtrl* file_;
  wxChoice* layouts_;
  wxButton* browse_;
  wxDECLARE_EVENT_TABLE();
};

// A label and a one-line text field after it that stretches; Enter in the
// field does not press the wizard's default button.
struct LabelledRow {
  wxBoxSizer* sizer;
  wxTextCtrl* field;
};
LabelledRow MakeLabelledRow(wxWindow* parent, const wxString& label);

class FloppyWizard : public wxWizard {
 public:
  FloppyWizard(const std::string& title, WizardSettings& settings, ChosenFormat& chosen,
               DriveAccess access);

  // Runs modally from the welcome page (first run) or the function page;
  // true only when it ended with Finish on a last page.
  bool RunFrom(bool first);

  const std::string& DriveName() const { return run_.driveName; }
  const std::string& DevicePath() const { return run_.devicePath; }
  // Null until the file page's logic has been shown once. Each later showing destroys the old
  // object and makes a new one, so don't keep this pointer across page changes.
  const formats::LayoutChoice* Layouts() const { return run_.layouts.get(); }
  WizardSettings& Settings() { return settings_; }
  ChosenFormat& Chosen() { return chosen_; }
  // The result holds references, so copies of it act on the same data. It must not outlive the
  // wizard, which owns `run_`.
  Selection Sel() { return {settings_, chosen_, run_}; }
  const DriveAccess& Access() const { return access_; }

  WelcomePage* Welcome() const { return welcome_; }
  FunctionPage* Function() const { return function_; }
  DrivePage* Drive() const { return drive_; }
  DiagnosticsPage* Diagnostics() const { return diagnostics_; }
  FormatPage* Format() const { return format_; }
  FilePage* File() const { return file_; }

 private:
  void OnBeforeChange(wxWizardEvent& event);
  void OnShown(wxWizardEvent& event);
  void OnCharHook(wxKeyEvent& event);

  // This and `chosen_` belong to the caller and must outlive the wizard. The page logic writes to
  // them directly; there is no working copy.
  WizardSettings& settings_;
  ChosenFormat& chosen_;
  RunState run_;
  bool finishing_ = false;  // the page change under way leaves a last page forward
  DriveAccess access_;
  // The page pointers need no delete: wxWidgets destroys child windows together with their parent.
  WelcomePage* welcome_;
  FunctionPage* function_;
  DrivePage* drive_;
  DiagnosticsPage* diagnostics_;
  FormatPage* format_;
  FilePage* file_;
};

}  // namespace sx::wizard
