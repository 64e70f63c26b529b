// The ui interface over wxWidgets: native message boxes, list and file
// dialogs, the progress dialog, the busy cursor, wxSound and the platform's
// URL handler.
#pragma once

#include "ui/ui.h"

#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/iconbndl.h>

class wxWindow;
class wxSound;

namespace sx::ui {

// The toolkit window a Parent stands for: null for none, the application's
// top window for Top, the window itself otherwise.
wxWindow* ParentWindow(const Parent& parent);

// wxMessageDialog style bits for a box (buttons, icon, default, centring).
long MessageStyle(const MessageBox& box);
// The answer a dialog's return code stands for.
Answer AnswerFor(int returnCode, Buttons buttons);
// wxFileDialog style bits.
long FileDialogStyle(const FileDialog& dialog);
// URLs handed on: web pages and mail only.
bool IsOpenableUrl(const std::string& url);

// A message box for a text in columns: the native box has no choice of
// font, so this one is built with a fixed-width font, the box's icon and
// buttons.
class FixedWidthMessageDialog : public wxDialog {
 public:
  FixedWidthMessageDialog(wxWindow* parent, const MessageBox& box);
  const std::string& Text() const { return text_; }
  // The font the text is shown in.
  wxFont TextFont() const;

 private:
  std::string text_;
  wxWindow* textWindow_ = nullptr;
};

class WxUi final : public Ui {
 public:
  WxUi();
  ~WxUi() override;

  // Carried by progress windows that ask for the program icon.
  void SetProgramIcons(const wxIconBundle& icons) { icons_ = icons; }
  // Where sound files are looked for, in order; a name with a folder part
  // is taken as it is.
  void SetSoundFolders(std::vector<std::string> folders) { soundFolders_ = std::move(folders); }

  Answer ShowMessage(const MessageBox& box) override;
  int ShowList(const ListDialog& dialog) override;
  std::unique_ptr<Progress> OpenProgress(const ProgressOptions& asked) override;
  void BeginBusy() override;
  void EndBusy() override;
  std::optional<FileChoice> ChooseFile(const FileDialog& dialog) override;
  void PlaySound(const std::string& name, SoundKind kind) override;
  void StopSound() override;
  bool OpenUrl(const std::string& url) override;
  std::optional<std::string> AskText(const TextQuestion& question) override;

 private:
  // Whether a save dialog's choice with its default extension added may be
  // used: no file of that name, or the user lets it be replaced.
  static bool ConfirmExtendedName(const FileDialog& asked, const std::string& typed,
                                  const std::string& chosen);

  wxIconBundle icons_;
  std::vector<std::string> soundFolders_;
  std::unique_ptr<wxSound> sound_;
};

}  // namespace sx::ui
