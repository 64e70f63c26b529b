/*
 * Carries out the requests of the Ui interface with wx dialogs and calls. ParentWindow,
 * MessageStyle and FileDialogStyle translate a request on its way in, AnswerFor the result on its
 * way out. Most dialogs are modal and live for one call; a progress window lives in its WxProgress
 * until closed, and a playing sound is held in sound_ between calls. As wx windows belong to the
 * main thread, so do these calls.
 */
#include "ui/wx/wx_ui.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/sound.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "ui/printable.h"

#if defined(__WXMSW__)
#include <wx/msw/wrapwin.h>
#include <mmsystem.h>
// The ui's own PlaySound and MessageBox, not the system's macros.
#undef PlaySound
#undef MessageBox
#endif

namespace sx::ui {
namespace {

// Input that is not valid UTF-8 comes out as an empty wxString. Shown avoids that through
// SafeText, which writes such bytes as \xHH; W itself suits paths and file names, which have to
// reach the toolkit unchanged.
wxString W(const std::string& s) { return wxString::FromUTF8(s); }
// A text shown to the user: a name in it may carry control characters and
// bidirectional overrides, which are shown escaped.
wxString Shown(const std::string& s) { return W(SafeText(s)); }

// The buttons of a message box, for the native box and the fixed-width one.
long ButtonFlags(Buttons buttons) {
  switch (buttons) {
    case Buttons::OkCancel: return wxOK | wxCANCEL;
    case Buttons::YesNo: return wxYES_NO;
    case Buttons::YesNoCancel: return wxYES_NO | wxCANCEL;
    case Buttons::Ok: break;
  }
  return wxOK;
}

// dialog_ is null once closed, and the methods check for that: Update then returns false, as for a
// stop, while StopPressed says false too.
class WxProgress final : public Progress {
 public:
  WxProgress(const ProgressOptions& asked, const wxIconBundle& icons)
      : maximum_(asked.maximum > 0 ? asked.maximum : 1) {
    long style = wxPD_AUTO_HIDE;
    if (asked.canStop) style |= wxPD_CAN_ABORT;
    if (asked.appModal) style |= wxPD_APP_MODAL;
    if (asked.showTimes) style |= wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME;
    dialog_ = new wxProgressDialog(Shown(asked.title), Shown(asked.message), maximum_,
                                   ParentWindow(asked.parent), style);
    if (asked.programIcon && icons.IsOk()) dialog_->SetIcons(icons);
  }
  ~WxProgress() override { Close(); }

  bool Update(int value, const std::string& message) override {
    if (!dialog_) return false;
    // The dialog takes only values from 0 to its maximum: with 100, 130 becomes 100 and -5 becomes
    // 0. The constructor turns a maximum of 0 or less into 1, so the bounds stay in order.
    return dialog_->Update(std::clamp(value, 0, maximum_), Shown(message));
  }
  void SetTitle(const std::string& title) override {
    if (dialog_) dialog_->SetTitle(Shown(title));
  }
  bool StopPressed() const override { return dialog_ && dialog_->WasCancelled(); }
  void Resume() override {
    if (dialog_) dialog_->Resume();
  }
  void ProcessEvents() override {
    // Input goes only to the progress window while the rest waits.
    if (dialog_) wxSafeYield(dialog_, true);
  }
  void Close() override {
    if (!dialog_) return;
    // Destroy leaves the deletion to the toolkit, which may still have events for the window; the
    // null pointer makes a second Close, such as the destructor's, do nothing.
    dialog_->Destroy();
    dialog_ = nullptr;
  }

 private:
  int maximum_;
  wxProgressDialog* dialog_ = nullptr;
};

}  // namespace

// The cast from void* checks nothing, so what went into Parent::Of must have been a wxWindow* at
// that moment, and the window must still exist.
wxWindow* ParentWindow(const Parent& parent) {
  switch (parent.kind) {
    case Parent::Kind::None:
      return nullptr;
    case Parent::Kind::Top:
      return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    case Parent::Kind::Window:
      return static_cast<wxWindow*>(parent.window);
  }
  return nullptr;
}

long MessageStyle(const MessageBox& box) {
  long style = ButtonFlags(box.buttons);
  switch (box.icon) {
    // Said outright, as without an icon flag the toolkit picks an icon by the buttons.
    case Icon::None: style |= wxICON_NONE; break;
    case Icon::Exclamation: style |= wxICON_EXCLAMATION; break;
    case Icon::Error: style |= wxICON_ERROR; break;
    case Icon::Information: style |= wxICON_INFORMATION; break;
    case Icon::Question: style |= wxICON_QUESTION; break;
  }
  if (box.defaultButton) {
    switch (*box.defaultButton) {
      case Answer::Ok: style |= wxOK_DEFAULT; break;
      case Answer::Cancel: style |= wxCANCEL_DEFAULT; break;
      case Answer::Yes: style |= wxYES_DEFAULT; break;
      case Answer::No: style |= wxNO_DEFAULT; break;
    }
  }
  if (box.centre) style |= wxCENTRE;
  return style;
}

Answer AnswerFor(int returnCode, Buttons buttons) {
  switch (returnCode) {
    case wxID_OK: return Answer::Ok;
    case wxID_YES: return Answer::Yes;
    case wxID_NO: return Answer::No;
    // wxID_CANCEL comes here as well: it means Cancel with OkCancel and YesNoCancel, but Ok when
    // OK was the only button.
    default:
      // Closed without a button: the cautious answer.
      return buttons == Buttons::YesNo ? Answer::No
             : buttons == Buttons::Ok  ? Answer::Ok
                                       : Answer::Cancel;
  }
}

long FileDialogStyle(const FileDialog& dialog) {
  long style = dialog.kind == FileDialogKind::Save ? wxFD_SAVE : wxFD_OPEN;
  // A flag meant for the other kind of dialog is dropped, as the toolkit does not allow such
  // mixtures (wxFD_MULTIPLE with wxFD_SAVE).
  if (dialog.kind == FileDialogKind::Save && (dialog.flags & kOverwritePrompt)) {
    style |= wxFD_OVERWRITE_PROMPT;
  }
  if (dialog.kind == FileDialogKind::Open && (dialog.flags & kFileMustExist)) {
    style |= wxFD_FILE_MUST_EXIST;
  }
  if (dialog.kind == FileDialogKind::Open && (dialog.flags & kMultiSelect)) style |= wxFD_MULTIPLE;
  if (dialog.flags & kChangeDir) style |= wxFD_CHANGE_DIR;
  // The toolkit's dialogs have no read-only check box to hide.
  return style;
}

bool IsOpenableUrl(const std::string& url) {
  for (const char* scheme : {"https://", "http://", "mailto:"}) {
    if (url.rfind(scheme, 0) == 0 && url.size() > std::char_traits<char>::length(scheme)) {
      return true;
    }
  }
  return false;
}

namespace {

wxArtID ArtFor(Icon icon) {
  switch (icon) {
    case Icon::Exclamation: return wxART_WARNING;
    case Icon::Error: return wxART_ERROR;
    case Icon::Information: return wxART_INFORMATION;
    case Icon::Question: return wxART_QUESTION;
    case Icon::None: break;
  }
  return wxArtID();
}

}  // namespace

FixedWidthMessageDialog::FixedWidthMessageDialog(wxWindow* parent, const MessageBox& box)
    : wxDialog(parent, wxID_ANY, Shown(box.caption)), text_(box.text) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  if (const wxArtID art = ArtFor(box.icon); !art.empty()) {
    row->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(art, wxART_MESSAGE_BOX)),
             0, wxALL, 10);
  }
  auto* text = new wxStaticText(this, wxID_ANY, Shown(box.text));
  // Set before SetSizerAndFit measures the text, or the box would be sized for the proportional
  // font. Only the family changes, the point size stays.
  text->SetFont(wxFont(wxFontInfo(text->GetFont().GetPointSize()).Family(wxFONTFAMILY_TELETYPE)));
  textWindow_ = text;
  row->Add(text, 1, wxALL | wxEXPAND, 10);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(row, 1, wxEXPAND);
  if (wxSizer* buttons = CreateSeparatedButtonSizer(ButtonFlags(box.buttons))) {
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
  }
  // Yes and No end the box as OK and Cancel do.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
    // EndModal makes ShowModal return this id for AnswerFor; other buttons are left to wxDialog by
    // Skip.
    if (event.GetId() == wxID_YES || event.GetId() == wxID_NO) {
      EndModal(event.GetId());
    } else {
      event.Skip();
    }
  });
  SetSizerAndFit(top);
  Centre();
}

wxFont FixedWidthMessageDialog::TextFont() const { return textWindow_->GetFont(); }

WxUi::WxUi() = default;
WxUi::~WxUi() = default;

Answer WxUi::ShowMessage(const MessageBox& box) {
  if (box.fixedWidth) {
    FixedWidthMessageDialog dialog(ParentWindow(box.parent), box);
    return AnswerFor(dialog.ShowModal(), box.buttons);
  }
  wxMessageDialog dialog(ParentWindow(box.parent), Shown(box.text), Shown(box.caption),
                         MessageStyle(box));
  return AnswerFor(dialog.ShowModal(), box.buttons);
}

int WxUi::ShowList(const ListDialog& list) {
  wxArrayString items;
  for (const std::string& item : list.items) items.Add(Shown(item));
  // OK only: the list is there to be read.
  wxSingleChoiceDialog dialog(ParentWindow(list.parent), Shown(list.message), Shown(list.caption),
                              items,
                              static_cast<void**>(nullptr),
                              wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxOK);
  dialog.ShowModal();
  return dialog.GetSelection();
}

std::optional<std::string> WxUi::AskText(const TextQuestion& question) {
  wxTextEntryDialog dialog(ParentWindow(question.parent), W(question.message), W(question.caption),
                           W(question.value));
  // An empty text confirmed with OK is returned as an empty string, distinct from the nullopt of a
  // cancel.
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return dialog.GetValue().utf8_string();
}

std::unique_ptr<Progress> WxUi::OpenProgress(const ProgressOptions& asked) {
  return std::make_unique<WxProgress>(asked, icons_);
}

void WxUi::BeginBusy() { wxBeginBusyCursor(); }

void WxUi::EndBusy() {
  // wx counts nested begins itself, and ending a cursor that was never begun is an error there.
  if (wxIsBusy()) wxEndBusyCursor();
}

std::optional<FileChoice> WxUi::ChooseFile(const FileDialog& request) {
  FileDialog asked = request;
  for (;;) {
    wxFileDialog dialog(ParentWindow(asked.parent), W(asked.message), W(asked.folder),
                        W(asked.name), W(asked.wildcard), FileDialogStyle(asked));
    dialog.SetFilterIndex(asked.filterIndex);
    if (asked.centre) dialog.Centre(wxBOTH);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    FileChoice choice{dialog.GetPath().utf8_string(), dialog.GetFilterIndex(), {}};
    // With several files no extension is added, so ConfirmExtendedName sees the same path twice
    // and lets it through.
    if (asked.flags & kMultiSelect) {
      wxArrayString paths;
      dialog.GetPaths(paths);
      for (const wxString& p : paths) choice.paths.push_back(p.utf8_string());
    } else {
      choice.path = WithDefaultExtension(choice.path, asked.defaultExtension);
      choice.paths = {choice.path};
    }
    if (ConfirmExtendedName(asked, dialog.GetPath().utf8_string(), choice.path)) return choice;
    // Asked again, from where the user was.
    asked.folder = dialog.GetDirectory().utf8_string();
    asked.name = dialog.GetFilename().utf8_string();
    asked.filterIndex = dialog.GetFilterIndex();
  }
}

// True lets the choice stand, false makes ChooseFile ask again; closing the box counts as a No.
// With "notes" typed and "notes.txt" chosen, the question comes only if kOverwritePrompt is set
// and notes.txt exists.
bool WxUi::ConfirmExtendedName(const FileDialog& asked, const std::string& typed,
                               const std::string& chosen) {
  // The dialog asked about the name as typed; a file of the name with its
  // extension added is asked about here.
  if (chosen == typed || !(asked.flags & kOverwritePrompt) || !wxFileName::FileExists(W(chosen)))
    return true;
  const wxString name = wxFileName(W(chosen)).GetFullName();
  wxMessageDialog box(ParentWindow(asked.parent),
                      name + " already exists.\nDo you want to replace it?", W(asked.message),
                      wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
  return box.ShowModal() == wxID_YES;
}

void WxUi::PlaySound(const std::string& name, SoundKind kind) {
  if (kind == SoundKind::System) {
#if defined(__WXMSW__)
    // By its name in the system's sound scheme; no default beep when the
    // scheme has none.
    ::PlaySoundA(name.c_str(), nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT);
#endif
    // Elsewhere there are no named system sounds: skipped.
    return;
  }
  wxString path;
  // A name with a folder in it, such as "sounds/ding.wav", is taken as it is; a bare "ding.wav" is
  // looked for in soundFolders_, where the first folder that has it wins.
  if (wxFileName(W(name)).GetDirCount() > 0 || wxFileName(W(name)).IsAbsolute()) {
    path = W(name);
  } else {
    for (const std::string& folder : soundFolders_) {
      wxFileName candidate(W(folder), W(name));
      if (candidate.FileExists()) {
        path = candidate.GetFullPath();
        break;
      }
    }
  }
  // Leaves before StopSound, so a sound that is playing goes on when the new one is not found.
  if (path.empty() || !wxFileName::FileExists(path)) return;
  // A machine without sound output only means no sound, never an error box.
  wxLogNull quiet;
  StopSound();
  auto sound = std::make_unique<wxSound>();
  if (!sound->Create(path) || !sound->IsOk()) return;
  // Play returns at once, so the wxSound has to live on in sound_ while it plays; if Create or
  // Play fails, sound_ stays empty after the StopSound above.
  if (sound->Play(wxSOUND_ASYNC)) sound_ = std::move(sound);
}

void WxUi::StopSound() {
  // wxSound::Stop is static and ends whatever wxSound plays, so it is called only when a sound was
  // started here, and before its object goes.
  if (sound_) {
    wxLogNull quiet;
    wxSound::Stop();
    sound_.reset();
  }
}

bool WxUi::OpenUrl(const std::string& url) {
  if (!IsOpenableUrl(url)) return false;
  wxLogNull quiet;
  return wxLaunchDefaultBrowser(W(url));
}

}  // namespace sx::ui
