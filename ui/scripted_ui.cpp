/*
 * Plays the user's part from queues filled beforehand. A question takes the next entry of its own
 * queue through Next(), or a default when that is empty, and appends a Call with the request and
 * the answer to calls_, which so holds the order across all kinds of call. ScriptedProgress
 * windows write into the same calls_, take their stops from the shared stops_ and count themselves
 * in openProgress_, so the ScriptedUi has to outlive them.
 */
#include "ui/scripted_ui.h"

#include <type_traits>
#include <utility>

namespace sx::ui {

namespace {

// The next scripted answer, or `fallback` once the script has run out.
template <typename T>
T Next(std::deque<T>& script, std::type_identity_t<T> fallback) {
  // T is deduced from the script alone; std::type_identity_t keeps `fallback` out of it, which
  // lets callers pass std::nullopt or a plain value.
  if (script.empty()) return fallback;
  T next = std::move(script.front());
  script.pop_front();
  return next;
}

}  // namespace

const char* CallKindName(CallKind kind) {
  switch (kind) {
    case CallKind::Message: return "Message";
    case CallKind::List: return "List";
    case CallKind::ProgressOpen: return "ProgressOpen";
    case CallKind::ProgressUpdate: return "ProgressUpdate";
    case CallKind::ProgressTitle: return "ProgressTitle";
    case CallKind::ProgressResume: return "ProgressResume";
    case CallKind::ProgressEvents: return "ProgressEvents";
    case CallKind::ProgressClose: return "ProgressClose";
    case CallKind::BusyBegin: return "BusyBegin";
    case CallKind::BusyEnd: return "BusyEnd";
    case CallKind::FileDialog: return "FileDialog";
    case CallKind::Sound: return "Sound";
    case CallKind::StopSound: return "StopSound";
    case CallKind::OpenUrl: return "OpenUrl";
    case CallKind::Text: return "Text";
  }
  // Reached only with a value that is none of the enumerators.
  return "?";
}

class ScriptedUi::ScriptedProgress final : public Progress {
 public:
  ScriptedProgress(ScriptedUi& owner, int id, const ProgressOptions& window)
      : owner_(owner), id_(id), title_(window.title) {
    ++owner_.openProgress_;
  }
  ~ScriptedProgress() override { Close(); }

  bool Update(int value, const std::string& message) override {
    Record(CallKind::ProgressUpdate, message, value);
    // Only the front stop is looked at, and it is used up when pressed. With 72 queued twice,
    // Update(70) gives true and Update(75) false; after Resume() the second one stops Update(76).
    // Until Resume(), stopped_ keeps updates false without using up further stops.
    if (!closed_ && !stopped_ && !owner_.stops_.empty() && value >= owner_.stops_.front()) {
      owner_.stops_.pop_front();
      stopped_ = true;
    }
    return !stopped_;
  }
  void SetTitle(const std::string& title) override {
    // Set first, so that the record of the change already has the new title as its caption.
    title_ = title;
    Record(CallKind::ProgressTitle, title, 0);
  }
  bool StopPressed() const override { return stopped_; }
  void Resume() override {
    stopped_ = false;
    Record(CallKind::ProgressResume, {}, 0);
  }
  void ProcessEvents() override { Record(CallKind::ProgressEvents, {}, 0); }
  void Close() override {
    // Close() followed by the destructor must count and record the closing once.
    if (closed_) return;
    closed_ = true;
    --owner_.openProgress_;
    Record(CallKind::ProgressClose, {}, 0);
  }

 private:
  void Record(CallKind kind, const std::string& text, int value) {
    Call c{kind};
    c.caption = title_;
    c.text = text;
    c.value = value;
    c.progress = id_;
    owner_.calls_.push_back(std::move(c));
  }

  ScriptedUi& owner_;
  int id_;
  std::string title_;
  bool stopped_ = false;
  bool closed_ = false;
};

ScriptedUi::ScriptedUi() = default;
ScriptedUi::~ScriptedUi() = default;

void ScriptedUi::QueueAnswer(Answer answer) { answers_.push_back(answer); }
void ScriptedUi::QueueFile(const std::string& path, int filterIndex) {
  files_.push_back(FileChoice{path, filterIndex, {path}});
}
void ScriptedUi::QueueFiles(const std::vector<std::string>& paths, int filterIndex) {
  files_.push_back(FileChoice{paths.empty() ? std::string() : paths.front(), filterIndex, paths});
}
// An empty entry keeps its place among the queued files, so a cancel can come between two choices.
void ScriptedUi::QueueFileCancel() { files_.push_back(std::nullopt); }
void ScriptedUi::QueueListChoice(int index) { listChoices_.push_back(index); }
void ScriptedUi::StopAtProgress(int value) { stops_.push_back(value); }
void ScriptedUi::SetUrlResult(bool accepted) { urlResult_ = accepted; }

std::vector<Call> ScriptedUi::CallsOf(CallKind kind) const {
  // Copies, which stay valid after ClearCalls() or further calls.
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.kind == kind) out.push_back(c);
  return out;
}

std::vector<std::string> ScriptedUi::MessageTexts() const {
  std::vector<std::string> texts;
  for (const Call& c : calls_)
    if (c.kind == CallKind::Message) texts.push_back(c.text);
  return texts;
}

bool ScriptedUi::ScriptEmpty() const {
  // The result set by SetUrlResult is a setting and not a queue, so it does not count here.
  return answers_.empty() && files_.empty() && listChoices_.empty() && stops_.empty() &&
         texts_.empty();
}

Answer ScriptedUi::ShowMessage(const MessageBox& box) {
  // DefaultAnswer is worked out even when a queued answer wins. That answer is taken without a
  // look at box.buttons, so the script has to queue one the box offers.
  const Answer answer = Next(answers_, DefaultAnswer(box));
  Call c{CallKind::Message};
  c.caption = box.caption;
  c.text = box.text;
  c.buttons = box.buttons;
  c.icon = box.icon;
  c.defaultButton = box.defaultButton;
  c.centre = box.centre;
  c.fixedWidth = box.fixedWidth;
  c.parent = box.parent;
  c.answer = answer;
  calls_.push_back(std::move(c));
  return answer;
}

int ScriptedUi::ShowList(const ListDialog& dialog) {
  const int choice = Next(listChoices_, 0);
  Call c{CallKind::List};
  c.caption = dialog.caption;
  c.text = dialog.message;
  c.items = dialog.items;
  c.parent = dialog.parent;
  c.value = choice;
  calls_.push_back(std::move(c));
  return choice;
}

std::unique_ptr<Progress> ScriptedUi::OpenProgress(const ProgressOptions& window) {
  // Ids start at 1, as 0 in a Call means no progress window, and ClearCalls() does not restart
  // them.
  const int id = ++progressCount_;
  Call c{CallKind::ProgressOpen};
  c.caption = window.title;
  c.text = window.message;
  c.value = window.maximum;
  c.parent = window.parent;
  c.progress = id;
  c.window = window;
  calls_.push_back(std::move(c));
  return std::make_unique<ScriptedProgress>(*this, id, window);
}

void ScriptedUi::BeginBusy() {
  ++busy_;
  calls_.push_back(Call{CallKind::BusyBegin});
}

void ScriptedUi::EndBusy() {
  // Not held at zero: an end without a begin shows as a BusyDepth() of -1.
  --busy_;
  calls_.push_back(Call{CallKind::BusyEnd});
}

std::optional<FileChoice> ScriptedUi::ChooseFile(const FileDialog& dialog) {
  // Nothing comes back both for a queued cancel and for an empty queue.
  const std::optional<FileChoice> chosen = Next(files_, std::nullopt);
  Call c{CallKind::FileDialog};
  c.caption = dialog.message;
  c.text = dialog.name;
  c.parent = dialog.parent;
  c.value = dialog.filterIndex;
  c.file = dialog;
  c.chosen = chosen;
  calls_.push_back(std::move(c));
  return chosen;
}

void ScriptedUi::PlaySound(const std::string& name, SoundKind kind) {
  Call c{CallKind::Sound};
  c.text = name;
  c.sound = kind;
  calls_.push_back(std::move(c));
}

void ScriptedUi::StopSound() { calls_.push_back(Call{CallKind::StopSound}); }

bool ScriptedUi::OpenUrl(const std::string& url) {
  Call c{CallKind::OpenUrl};
  c.text = url;
  calls_.push_back(std::move(c));
  return urlResult_;
}

void ScriptedUi::QueueText(std::optional<std::string> text) { texts_.push_back(std::move(text)); }

// Unscripted, the offered value is taken.
std::optional<std::string> ScriptedUi::AskText(const TextQuestion& question) {
  const std::optional<std::string> text = Next(texts_, std::optional<std::string>(question.value));
  Call c{CallKind::Text};
  c.caption = question.caption;
  c.text = question.message;
  c.parent = question.parent;
  // No item stands for a cancelled question, one empty item for an empty text entered.
  if (text) c.items = {*text};
  calls_.push_back(std::move(c));
  return text;
}

}  // namespace sx::ui
