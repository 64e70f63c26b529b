/*
 * Holds one process-wide pointer to the installed Ui and falls back to a built-in silent one while
 * that pointer is null. The shorthands fill in a MessageBox and send it to whichever Ui is current
 * at that moment. ScopedUi swaps the pointer and puts the old value back, so nested scopes must
 * end in reverse order.
 */
#include "ui/ui.h"

#include <atomic>

namespace sx::ui {
namespace {

class SilentProgress final : public Progress {
 public:
  // True means "not stopped", so work reporting to a silent window runs to its end.
  bool Update(int, const std::string&) override { return true; }
  void SetTitle(const std::string&) override {}
  bool StopPressed() const override { return false; }
  void Resume() override {}
  void ProcessEvents() override {}
  void Close() override {}
};

// Shows nothing: boxes get DefaultAnswer, dialogs are cancelled.
class SilentUi final : public Ui {
 public:
  Answer ShowMessage(const MessageBox& box) override { return DefaultAnswer(box); }
  int ShowList(const ListDialog&) override { return 0; }
  std::unique_ptr<Progress> OpenProgress(const ProgressOptions&) override {
    return std::make_unique<SilentProgress>();
  }
  void BeginBusy() override {}
  void EndBusy() override {}
  std::optional<FileChoice> ChooseFile(const FileDialog&) override { return std::nullopt; }
  void PlaySound(const std::string&, SoundKind) override {}
  void StopSound() override {}
  bool OpenUrl(const std::string&) override { return false; }
};

SilentUi& Silent() {
  static SilentUi ui;
  return ui;
}

std::atomic<Ui*> g_current{nullptr};

}  // namespace

std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
  if (extension.empty()) return path;
  const std::size_t name = path.find_last_of("/\\");
  // The search starts after the last separator, so dots in folder names do not count: "/a.b/disk"
  // with "img" gives "/a.b/disk.img". Any dot in the name itself, even a leading one, leaves the
  // path unchanged.
  const std::size_t dot = path.find('.', name == std::string::npos ? 0 : name + 1);
  return dot == std::string::npos ? path + "." + extension : path;
}

Answer DefaultAnswer(const MessageBox& box) {
  if (box.defaultButton) {
    const Answer a = *box.defaultButton;
    // A default the box has no button for is ignored: YesNo with a default of Ok falls through to
    // the cautious No.
    switch (box.buttons) {
      case Buttons::Ok:
        return Answer::Ok;
      case Buttons::OkCancel:
        if (a == Answer::Ok || a == Answer::Cancel) return a;
        break;
      case Buttons::YesNo:
        if (a == Answer::Yes || a == Answer::No) return a;
        break;
      case Buttons::YesNoCancel:
        if (a != Answer::Ok) return a;
        break;
    }
  }
  // The cautious button, so that an unanswered "retry?" cannot loop.
  switch (box.buttons) {
    case Buttons::OkCancel: return Answer::Cancel;
    case Buttons::YesNo: return Answer::No;
    case Buttons::YesNoCancel: return Answer::Cancel;
    case Buttons::Ok: break;
  }
  return Answer::Ok;
}

Ui& Current() {
  // Acquire pairs with the release in SetCurrent, so a thread that sees the new pointer also sees
  // the Ui as it was set up before the call.
  Ui* ui = g_current.load(std::memory_order_acquire);
  return ui ? *ui : Silent();
}

void SetCurrent(Ui* ui) { g_current.store(ui, std::memory_order_release); }

// The reference is kept so that EndBusy reaches the Ui that got BeginBusy, even if another is
// installed meanwhile. That Ui must outlive the cursor.
BusyCursor::BusyCursor() : ui_(Current()) { ui_.BeginBusy(); }
BusyCursor::~BusyCursor() { ui_.EndBusy(); }

// The raw pointer is saved, not Current(), so a null comes back as null.
ScopedUi::ScopedUi(Ui& ui) : previous_(g_current.load(std::memory_order_acquire)) {
  SetCurrent(&ui);
}
ScopedUi::~ScopedUi() { SetCurrent(previous_); }

Answer Notice(const std::string& caption, const std::string& text, Parent parent) {
  return Current().ShowMessage({caption, text, Buttons::Ok, Icon::Exclamation, {}, false, parent});
}

Answer Refusal(const std::string& caption, const std::string& text, Parent parent) {
  return Current().ShowMessage({caption, text, Buttons::Ok, Icon::Error, {}, false, parent});
}

bool Confirm(const std::string& caption, const std::string& text, Parent parent, Icon icon) {
  return Current().ShowMessage({caption, text, Buttons::OkCancel, icon, {}, false, parent}) ==
         Answer::Ok;
}

}  // namespace sx::ui
