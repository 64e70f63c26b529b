// What logic may show the user: message boxes, list dialogs, progress
// windows, the busy cursor, file dialogs, sounds and URLs. Logic asks the
// current Ui and never a toolkit; the wx side implements it for the
// programs, ScriptedUi (ui/scripted_ui.h) for tests. Texts are UTF-8.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sx::ui {

// The window a dialog belongs to: none, the application's top window, or a
// toolkit window the caller holds (a wxWindow* on the wx side, any address
// in tests).
struct Parent {
  enum class Kind { None, Top, Window };
  Kind kind = Kind::None;
  void* window = nullptr;

  static Parent None() { return {}; }
  static Parent Top() { return {Kind::Top, nullptr}; }
  static Parent Of(void* w) { return w ? Parent{Kind::Window, w} : Parent{}; }
  friend bool operator==(const Parent&, const Parent&) = default;
};

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Exclamation, Error, Information, Question };
enum class Answer { Ok, Cancel, Yes, No };

struct MessageBox {
  std::string caption;
  std::string text;
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
  // The button Enter presses; none: the toolkit's own choice.
  std::optional<Answer> defaultButton;
  bool centre = false;
  Parent parent;
  // The text is laid out in columns (a usage text): shown in a fixed-width
  // font so that they line up.
  bool fixedWidth = false;
};

// The answer of a box nobody answers: its default button when it has one,
// else the cautious one (OK alone, Cancel, No), so that an unanswered
// "retry?" cannot loop.
Answer DefaultAnswer(const MessageBox& box);

// A list shown for reading, with only an OK button.
struct ListDialog {
  std::string caption;
  std::string message;
  std::vector<std::string> items;
  Parent parent;
};

// A line of text asked of the user, `value` offered first.
struct TextQuestion {
  std::string caption;
  std::string message;
  std::string value;
  Parent parent;
};

struct ProgressOptions {
  std::string title;
  std::string message;
  int maximum = 100;
  bool canStop = true;
  bool appModal = true;
  bool showTimes = true;    // elapsed, estimated and remaining time
  bool programIcon = true;  // carries the program's icon
  Parent parent;
};

// An open progress window; closed by Close() or when destroyed.
class Progress {
 public:
  virtual ~Progress() = default;
  // Moves the bar and replaces the message. False when the user has pressed
  // stop (and the window has not been resumed since).
  virtual bool Update(int value, const std::string& message) = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual bool StopPressed() const = 0;
  // Carries on after a stop the user declined to confirm.
  virtual void Resume() = 0;
  // Lets the application process pending events, input going only to this
  // window: the one point between tracks where stop is noticed.
  virtual void ProcessEvents() = 0;
  virtual void Close() = 0;
};

enum class FileDialogKind { Open, Save };

// File dialog flags.
inline constexpr unsigned kOverwritePrompt = 1u << 0;  // save: ask before replacing
inline constexpr unsigned kFileMustExist = 1u << 1;    // open: only existing files
inline constexpr unsigned kHideReadOnly = 1u << 2;     // no read-only check box
inline constexpr unsigned kChangeDir = 1u << 3;        // current folder follows the choice
inline constexpr unsigned kMultiSelect = 1u << 4;      // open: one or more files

struct FileDialog {
  FileDialogKind kind = FileDialogKind::Open;
  Parent parent;
  std::string message;
  std::string folder;
  std::string name;
  std::string wildcard;  // "Text (*.txt)|*.txt|All Files (*.*)|*.*"
  int filterIndex = 0;
  unsigned flags = 0;
  // Save: added, with its dot, to a name chosen without an extension.
  std::string defaultExtension;
  bool centre = false;  // on the screen
};

struct FileChoice {
  std::string path;      // full path (the first one with kMultiSelect)
  int filterIndex = 0;   // the filter selected when the dialog ended
  std::vector<std::string> paths;  // every chosen file, full paths
};

// `path` with ".extension" added when its file name has no extension.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

enum class SoundKind {
  File,    // a sound file such as "ding.wav"
  System,  // a named system sound such as "SystemStart"
};

class Ui {
 public:
  virtual ~Ui() = default;

  virtual Answer ShowMessage(const MessageBox& box) = 0;
  // Returns the index of the selected item (the callers ignore it).
  virtual int ShowList(const ListDialog& dialog) = 0;
  virtual std::unique_ptr<Progress> OpenProgress(const ProgressOptions& window) = 0;
  // Nested calls count; the cursor returns when the last one ends.
  virtual void BeginBusy() = 0;
  virtual void EndBusy() = 0;
  // Nothing when cancelled.
  virtual std::optional<FileChoice> ChooseFile(const FileDialog& dialog) = 0;
  // Starts playing without waiting; a sound that cannot play is skipped.
  virtual void PlaySound(const std::string& name, SoundKind kind) = 0;
  virtual void StopSound() = 0;
  // Hands a URL ("mailto:...", "https://...") to the platform's default
  // handler, never through a shell. False when nothing took it.
  virtual bool OpenUrl(const std::string& url) = 0;
  // The text entered; nothing when cancelled, or where nobody can answer.
  virtual std::optional<std::string> AskText(const TextQuestion&) { return std::nullopt; }
};

// The process-wide instance; never null. Until one is installed it is a
// silent Ui that shows nothing, answers every box with DefaultAnswer and
// cancels every file dialog.
Ui& Current();
// Installs `ui` (null restores the silent one). The caller keeps ownership.
void SetCurrent(Ui* ui);

// Shows the busy cursor for its lifetime.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  Ui& ui_;
};

// Installs a Ui for its lifetime and puts the previous one back.
class ScopedUi {
 public:
  explicit ScopedUi(Ui& ui);
  ~ScopedUi();
  ScopedUi(const ScopedUi&) = delete;
  ScopedUi& operator=(const ScopedUi&) = delete;

 private:
  Ui* previous_;
};

// Shorthands for the three kinds of box the programs show.
Answer Notice(const std::string& caption, const std::string& text, Parent parent = {});
Answer Refusal(const std::string& caption, const std::string& text, Parent parent = {});
// OK and Cancel; true only when OK was pressed.
bool Confirm(const std::string& caption, const std::string& text, Parent parent = {},
             Icon icon = Icon::Question);

}  // namespace sx::ui
