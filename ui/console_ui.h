// A Ui for the command line. Message boxes are printed; notices as one line
// "Caption: text", questions as a block followed by the answer. What a
// command achieved (information notices) goes to the output; questions,
// warnings, errors and progress go to the error stream, so that the output
// can be kept or piped on its own. Progress is a bar redrawn in place on a
// terminal, as wide as the terminal, with the times; otherwise a plain line
// for each tenth of the work.
//
// Questions are answered by the policy (--yes / --no), else read from the
// input when it is interactive. Without a terminal nobody can answer, so
// the work must not wait: a question gets its negative answer (Cancel, No).
// A stop asked for by signal (SIGINT, SIGTERM, SIGHUP) is not asked about
// again: the confirmation is Yes under every policy, and the console says
// that it stops. Output nobody reads any more stops nothing. The same question answered OK or Yes more
// than `repeatLimit` times in a row gets the negative answer, so that
// "retry?" cannot loop for ever.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "ui/ui.h"

namespace sx::ui {

enum class AnswerPolicy { Ask, Yes, No };

struct ConsoleOptions {
  AnswerPolicy policy = AnswerPolicy::Ask;
  bool interactive = false;  // questions may be read from the input
  bool terminal = false;     // progress may redraw one line in place
  int repeatLimit = 3;
  // What the user could have given to answer a question nobody was there
  // to ask ("--yes answers yes"), said beside the answer taken instead.
  std::string unaskedHint;
  int width = 80;            // columns of the progress line
  // The clock the progress line's elapsed and remaining times are taken from.
  std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
};

class ConsoleUi : public Ui {
 public:
  // Information notices go to `out`; everything else to `err`; answers
  // come from `in`.
  ConsoleUi(std::ostream& out, std::ostream& err, std::istream& in, ConsoleOptions options);
  ~ConsoleUi() override;

  // Interactive and terminal from the standard streams; the width the
  // terminal reports, else COLUMNS, else 80.
  static ConsoleOptions StandardOptions(AnswerPolicy policy);

  // Stop for the open progress window, as its stop button. Safe to call from
  // a signal handler; noticed at the next event pass.
  static void RequestStop();
  // SIGINT, SIGTERM and SIGHUP request a stop instead of killing the
  // program while it holds a drive, and SIGPIPE is ignored, so that output
  // nobody reads any more fails its writes and the work goes on. Restores
  // the previous handlers on destruction.
  class StopOnSignal {
   public:
    StopOnSignal();
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

   private:
    struct Saved;
    std::unique_ptr<Saved> saved_;
  };

  Answer ShowMessage(const MessageBox& box) override;
  int ShowList(const ListDialog& dialog) override;
  std::unique_ptr<Progress> OpenProgress(const ProgressOptions& window) override;
  void BeginBusy() override { ++busy_; }
  void EndBusy() override {
    if (busy_ > 0) --busy_;
  }
  std::optional<FileChoice> ChooseFile(const FileDialog& dialog) override;
  void PlaySound(const std::string&, SoundKind) override {}
  void StopSound() override {}
  bool OpenUrl(const std::string& url) override;

  int BusyDepth() const { return busy_; }

  // "Caption: text" with the text's lines joined by single blanks.
  static std::string OneLine(const std::string& caption, const std::string& text);
  // "0:07", "12:30", "1:02:03".
  static std::string DurationText(std::chrono::seconds duration);

 private:
  class ConsoleProgress;

  Answer Decide(const MessageBox& box);
  std::optional<Answer> ReadAnswer(const MessageBox& box);

  std::ostream& out_;
  std::ostream& err_;
  std::istream& in_;
  ConsoleOptions options_;
  int busy_ = 0;
  bool stopPending_ = false;  // set by the open progress window
  int stopSignal_ = 0;        // what asked for that stop
  std::string lastQuestion_;
  int repeats_ = 0;
};

}  // namespace sx::ui
