// A Ui for tests: records every call and answers from a script.
//
//   ScriptedUi ui;                 // installs nothing by itself
//   ScopedUi use(ui);
//   ui.StopAtProgress(72);         // stop is pressed when the bar reaches 72
//   ui.QueueAnswer(Answer::No);    // "Are you sure you want to stop?" -> No
//   ui.QueueAnswer(Answer::Yes);   // ... and the next time Yes
//
// With the script empty, boxes get DefaultAnswer (ui/ui.h), list dialogs 0,
// file dialogs are cancelled, and stop is never pressed.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace sx::ui {

enum class CallKind {
  Message,
  List,
  ProgressOpen,
  ProgressUpdate,
  ProgressTitle,
  ProgressResume,
  ProgressEvents,
  ProgressClose,
  BusyBegin,
  BusyEnd,
  FileDialog,
  Sound,
  StopSound,
  OpenUrl,
  Text,
};

const char* CallKindName(CallKind kind);

struct Call {
  explicit Call(CallKind k = CallKind::Message) : kind(k) {}

  CallKind kind;
  std::string caption;  // box or list caption, progress or file dialog title/message
  std::string text;     // box text, list message, progress message, sound name, URL
  Buttons buttons = Buttons::Ok;
  Icon icon = Icon::None;
  std::optional<Answer> defaultButton;
  bool centre = false;
  bool fixedWidth = false;
  Parent parent;
  Answer answer = Answer::Ok;       // what the script answered (boxes)
  int value = 0;                    // progress value or maximum; list/file filter index
  std::vector<std::string> items;   // list dialog items
  FileDialog file;                  // the file dialog as asked
  ProgressOptions window;              // the progress window as asked (ProgressOpen)
  std::optional<FileChoice> chosen; // the file dialog's answer
  SoundKind sound = SoundKind::File;
  int progress = 0;                 // which progress window (1, 2, ...) for progress calls
};

class ScriptedUi : public Ui {
 public:
  ScriptedUi();
  ~ScriptedUi() override;

  // Script.
  void QueueAnswer(Answer answer);
  void QueueFile(const std::string& path, int filterIndex = 0);
  // Several files chosen at once in a kMultiSelect dialog.
  void QueueFiles(const std::vector<std::string>& paths, int filterIndex = 0);
  void QueueFileCancel();
  void QueueListChoice(int index);
  // What the next text question gets; nothing: cancelled.
  void QueueText(std::optional<std::string> text);
  // Stop is pressed at the first update with this value (or beyond) after
  // the call; each call presses it once.
  void StopAtProgress(int value);
  // OpenUrl's result (default true).
  void SetUrlResult(bool accepted);

  // What happened.
  const std::vector<Call>& Calls() const { return calls_; }
  std::vector<Call> CallsOf(CallKind kind) const;
  std::vector<Call> Messages() const { return CallsOf(CallKind::Message); }
  // The texts of the message boxes, in order.
  std::vector<std::string> MessageTexts() const;
  int BusyDepth() const { return busy_; }
  int OpenProgressWindows() const { return openProgress_; }
  // Answers and stops left unused.
  bool ScriptEmpty() const;
  void ClearCalls() { calls_.clear(); }

  Answer ShowMessage(const MessageBox& box) override;
  int ShowList(const ListDialog& dialog) override;
  std::unique_ptr<Progress> OpenProgress(const ProgressOptions& window) override;
  void BeginBusy() override;
  void EndBusy() override;
  std::optional<FileChoice> ChooseFile(const FileDialog& dialog) override;
  void PlaySound(const std::string& name, SoundKind kind) override;
  void StopSound() override;
  bool OpenUrl(const std::string& url) override;
  std::optional<std::string> AskText(const TextQuestion& question) override;

 private:
  class ScriptedProgress;
  friend class ScriptedProgress;

  std::vector<Call> calls_;
  std::deque<Answer> answers_;
  std::deque<std::optional<FileChoice>> files_;
  std::deque<int> listChoices_;
  std::deque<std::optional<std::string>> texts_;
  std::deque<int> stops_;
  bool urlResult_ = true;
  int busy_ = 0;
  int openProgress_ = 0;
  int progressCount_ = 0;
};

}  // namespace sx::ui
