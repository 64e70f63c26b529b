#include "ui/console_ui.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>

#include "ui/safe_output.h"
#include "ui/terminal.h"

#ifndef _WIN32
#include <unistd.h>
#else
#include <io.h>
#endif

namespace sx::ui {
namespace {

// Set from a signal handler, taken by the progress window's event pass:
// the signal's number, or kStopAsked for a stop asked for otherwise.
constexpr std::sig_atomic_t kStopAsked = -1;
volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void OnStopSignal(int signal) { g_stopRequested = signal; }

// What the console says instead of asking whether to stop.
std::string StoppingText(int signal) {
  switch (signal) {
    case SIGINT: return "Stopping: interrupted (Ctrl-C).";
    case SIGTERM: return "Stopping: asked to terminate (SIGTERM).";
#ifndef _WIN32
    case SIGHUP: return "Stopping: the terminal hung up (SIGHUP).";
#endif
    default: return "Stopping.";
  }
}

bool IsTty(int fd) {
#ifndef _WIN32
  return ::isatty(fd) != 0;
#else
  return ::_isatty(fd) != 0;
#endif
}

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const char* AnswerName(Answer a) {
  switch (a) {
    case Answer::Ok: return "OK";
    case Answer::Cancel: return "Cancel";
    case Answer::Yes: return "Yes";
    case Answer::No: return "No";
  }
  return "OK";
}

bool HasYes(Buttons b) { return b == Buttons::YesNo || b == Buttons::YesNoCancel; }
Answer Affirmative(Buttons b) { return HasYes(b) ? Answer::Yes : Answer::Ok; }
Answer Negative(Buttons b) { return b == Buttons::YesNo ? Answer::No : Answer::Cancel; }

const char* Choices(Buttons b) {
  switch (b) {
    case Buttons::YesNo: return "[Yes/No";
    case Buttons::YesNoCancel: return "[Yes/No/Cancel";
    default: return "[OK/Cancel";
  }
}

// UTF-8 characters, so that the bar does not cut one in half.
std::size_t Utf8Length(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Utf8Prefix(const std::string& s, std::size_t chars) {
  std::size_t n = 0, i = 0;
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == chars) break;
      ++n;
    }
  }
  return s.substr(0, i);
}

}  // namespace

struct ConsoleUi::StopOnSignal::Saved {
#ifndef _WIN32
  struct sigaction interrupt {};
  struct sigaction terminate {};
  struct sigaction hangup {};
  struct sigaction pipe {};
#else
  void (*interrupt)(int) = nullptr;
  void (*terminate)(int) = nullptr;
#endif
};

ConsoleUi::StopOnSignal::StopOnSignal() : saved_(std::make_unique<Saved>()) {
  g_stopRequested = 0;
#ifndef _WIN32
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a prompt waiting for input gives up
  sigaction(SIGINT, &action, &saved_->interrupt);
  sigaction(SIGTERM, &action, &saved_->terminate);
  sigaction(SIGHUP, &action, &saved_->hangup);
  // A reader gone from the output pipe fails the next write instead, and
  // the work goes on: its result is in its file or on its disk.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &saved_->pipe);
#else
  saved_->interrupt = std::signal(SIGINT, OnStopSignal);
  saved_->terminate = std::signal(SIGTERM, OnStopSignal);
#endif
}

ConsoleUi::StopOnSignal::~StopOnSignal() {
#ifndef _WIN32
  sigaction(SIGINT, &saved_->interrupt, nullptr);
  sigaction(SIGTERM, &saved_->terminate, nullptr);
  sigaction(SIGHUP, &saved_->hangup, nullptr);
  sigaction(SIGPIPE, &saved_->pipe, nullptr);
#else
  std::signal(SIGINT, saved_->interrupt);
  std::signal(SIGTERM, saved_->terminate);
#endif
}

void ConsoleUi::RequestStop() { g_stopRequested = kStopAsked; }

class ConsoleUi::ConsoleProgress final : public Progress {
 public:
  ConsoleProgress(ConsoleUi& ui, const ProgressOptions& window)
      : ui_(ui),
        heading_(window.title),
        title_(window.title),
        message_(window.message),
        maximum_(std::max(window.maximum, 0)),
        showTimes_(window.showTimes),
        started_(ui.options_.clock()) {}
  ~ConsoleProgress() override { Close(); }

  bool Update(int value, const std::string& message) override {
    if (closed_) return !stopped_;
    // The bar is drawn from the value; one past the range would overrun it.
    value_ = std::clamp(value, 0, maximum_);
    message_ = message;
    Draw();
    return !stopped_;
  }
  void SetTitle(const std::string& title) override {
    title_ = title;
  }
  bool StopPressed() const override { return stopped_; }
  void Resume() override {
    stopped_ = false;
    ui_.stopPending_ = false;
  }
  void ProcessEvents() override {
    if (const int signal = g_stopRequested) {
      g_stopRequested = 0;
      stopped_ = true;
      ui_.stopPending_ = true;
      ui_.stopSignal_ = signal;
    }
  }
  void Close() override {
    if (closed_) return;
    closed_ = true;
    ui_.stopPending_ = false;
    if (ui_.options_.terminal && drawn_) {
      WriteControl(ui_.err_, "\r");
      ui_.err_ << std::string(lastWidth_, ' ');
      WriteControl(ui_.err_, "\r");
    }
    ui_.err_ << title_ << '\n';
    ui_.err_.flush();
  }

 private:
  static constexpr std::size_t kMinBar = 8;
  static constexpr std::size_t kMaxBar = 40;

  int Percent() const {
    if (maximum_ <= 0) return 100;
    return static_cast<int>(static_cast<long long>(value_) * 100 / maximum_);
  }

  // "0:12 elapsed, 0:15 left"; the time left is unknown until a step is done.
  std::string Times() const {
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    const auto elapsed = duration_cast<seconds>(ui_.options_.clock() - started_);
    std::string text = DurationText(elapsed) + " elapsed, ";
    if (value_ <= 0) return text + "-:-- left";
    const auto left = elapsed * (maximum_ - value_) / value_;
    return text + DurationText(left) + " left";
  }

  // Built by appending, which GCC 12 does not mistake for overlapping
  // copies (its bug 105651) as it does concatenations.
  std::string Bar(std::size_t width) const {
    const std::size_t filled =
        maximum_ > 0 ? static_cast<std::size_t>(static_cast<long long>(value_) *
                                                static_cast<long long>(width) / maximum_)
                     : width;
    std::string bar = "[";
    bar.append(filled, '#');
    bar.append(width - filled, '.');
    bar += ']';
    return bar;
  }

  std::string Joined(const std::string& head, std::size_t bar, const std::string& percent,
                     const std::string& end) const {
    std::string line = head;
    line += Bar(bar);
    line += ' ';
    line += percent;
    line += end;
    return line;
  }

  // "Reading A:" of "Reading Floppy Disk A:": its first and last words.
  static std::string ShortHeading(const std::string& heading) {
    const auto first = heading.find(' '), last = heading.rfind(' ');
    if (first == std::string::npos || first == last) return heading;
    return heading.substr(0, first) + heading.substr(last);
  }

  // Heading, bar, percent, message and times within the terminal's width:
  // the bar gives way first, then the middle of the heading, then the
  // times, then the end of the message.
  std::string Line() {
    const std::size_t width = static_cast<std::size_t>(std::max(ui_.options_.width - 1, 20));
    std::string percent = std::to_string(Percent()) + "%";
    percent.insert(0, 4 - std::min<std::size_t>(percent.size(), 4), ' ');
    const std::string message = message_.empty() ? std::string() : "  " + message_;
    const std::string times = showTimes_ ? "  " + Times() : std::string();
    const std::string shortHeading = ShortHeading(heading_);
    const struct {
      const std::string& heading;
      const std::string& tail;
    } tries[] = {{heading_, times}, {shortHeading, times}, {shortHeading, {}}};
    // Once given way, a part stays so, and the bar keeps the narrowest
    // width it had: the line does not jump as the texts in it change length.
    for (std::size_t i = stage_; i < std::size(tries); ++i) {
      const std::string head = tries[i].heading + " ";
      const std::string end = message + tries[i].tail;
      const std::size_t rest = Utf8Length(head) + 2 + 1 + percent.size() + Utf8Length(end);
      if (rest + kMinBar > width) continue;
      stage_ = i;
      bar_ = std::min(width - rest, bar_);
      return Joined(head, bar_, percent, end);
    }
    return Utf8Prefix(Joined(shortHeading + " ", kMinBar, percent, message), width);
  }

  void Draw() {
    if (ui_.options_.terminal) {
      const std::string line = Line();
      const std::size_t length = Utf8Length(line);
      WriteControl(ui_.err_, "\r");
      ui_.err_ << line;
      if (length < lastWidth_) ui_.err_ << std::string(lastWidth_ - length, ' ');
      lastWidth_ = std::max(lastWidth_, length);
      drawn_ = true;
      ui_.err_.flush();
      return;
    }
    // Plain lines, for logs: one for each tenth of the work.
    const int tenth = Percent() / 10;
    if (tenth != printedTenth_) {
      ui_.err_ << title_ << ": " << message_ << '\n';
      printedTenth_ = tenth;
    }
  }

  ConsoleUi& ui_;
  std::string heading_;  // the window's first title, without the percent
  std::string title_;
  std::string message_;
  int maximum_;
  bool showTimes_;
  std::chrono::steady_clock::time_point started_;
  int value_ = 0;
  bool stopped_ = false;
  bool closed_ = false;
  bool drawn_ = false;
  std::size_t lastWidth_ = 0;
  std::size_t bar_ = kMaxBar;
  std::size_t stage_ = 0;  // of the parts Line() gives way
  int printedTenth_ = -1;
};

ConsoleUi::ConsoleUi(std::ostream& out, std::ostream& err, std::istream& in,
                     ConsoleOptions options)
    : out_(out), err_(err), in_(in), options_(options) {}

ConsoleUi::~ConsoleUi() = default;

ConsoleOptions ConsoleUi::StandardOptions(AnswerPolicy policy) {
  ConsoleOptions o;
  o.policy = policy;
  o.interactive = IsTty(0);
  o.terminal = IsTty(2);
  auto plausible = [](int w) { return w >= 20 && w <= 1000; };
  if (const int w = o.terminal ? TerminalColumns() : 0; plausible(w)) {
    o.width = w;
  } else if (const char* columns = std::getenv("COLUMNS")) {
    if (plausible(std::atoi(columns))) o.width = std::atoi(columns);
  }
  return o;
}

std::string ConsoleUi::OneLine(const std::string& caption, const std::string& text) {
  std::string joined;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (line.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += line;
  }
  if (caption.empty()) return joined;
  if (joined.empty()) return caption;
  return caption + ": " + joined;
}

std::string ConsoleUi::DurationText(std::chrono::seconds duration) {
  const long long total = std::max<long long>(duration.count(), 0);
  const long long hours = total / 3600, minutes = total / 60 % 60, seconds = total % 60;
  char text[32];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, seconds);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", minutes, seconds);
  }
  return text;
}

std::optional<Answer> ConsoleUi::ReadAnswer(const MessageBox& box) {
  const Answer fallback = box.defaultButton ? DefaultAnswer(box) : Negative(box.buttons);
  for (int tries = 0; tries < 5; ++tries) {
    err_ << Choices(box.buttons) << ", default " << AnswerName(fallback) << "] "
         << std::flush;
    std::string line;
    if (!std::getline(in_, line)) {
      in_.clear();
      return std::nullopt;
    }
    const std::string word = Lower(Trim(line));
    if (word.empty()) return fallback;
    if (word == "y" || word == "yes" || word == "o" || word == "ok") return Affirmative(box.buttons);
    if (word == "n" || word == "no") return HasYes(box.buttons) ? Answer::No : Answer::Cancel;
    if (word == "c" || word == "cancel") return Negative(box.buttons);
  }
  return std::nullopt;
}

Answer ConsoleUi::Decide(const MessageBox& box) {
  const Answer yes = Affirmative(box.buttons);
  const Answer no = Negative(box.buttons);
  std::optional<Answer> answer;
  switch (options_.policy) {
    case AnswerPolicy::Yes: answer = yes; break;
    case AnswerPolicy::No: answer = no; break;
    case AnswerPolicy::Ask:
      if (options_.interactive) answer = ReadAnswer(box);
      break;
  }
  // Nobody to ask: declined, so the program never waits for input that
  // cannot come.
  if (!answer) answer = no;

  const std::string key = box.caption + '\n' + box.text;
  if (*answer == yes) {
    repeats_ = key == lastQuestion_ ? repeats_ + 1 : 1;
    if (repeats_ > options_.repeatLimit) {
      err_ << "(asked " << repeats_ - 1 << " times already)\n";
      answer = no;
      repeats_ = 0;
    }
  } else {
    repeats_ = 0;
  }
  lastQuestion_ = key;
  return *answer;
}

Answer ConsoleUi::ShowMessage(const MessageBox& box) {
  // The confirmation of a stop asked for by signal is the signal itself:
  // asking again would keep the drive held for an answer nobody may give.
  if (box.buttons == Buttons::YesNo && stopPending_) {
    err_ << StoppingText(stopSignal_) << '\n' << std::flush;
    return Answer::Yes;
  }
  if (box.buttons == Buttons::Ok) {
    const bool result = box.icon == Icon::Information || box.icon == Icon::None;
    (result ? out_ : err_) << OneLine(box.caption, box.text) << '\n' << std::flush;
    return Answer::Ok;
  }
  err_ << box.caption << '\n' << box.text << '\n';
  const Answer answer = Decide(box);
  // Declined because nobody could be asked (a stop asked for by signal is
  // confirmed instead).
  const bool unasked = options_.policy == AnswerPolicy::Ask && !options_.interactive &&
                       (answer == Answer::Cancel || answer == Answer::No);
  err_ << "-> " << AnswerName(answer);
  if (unasked && !options_.unaskedHint.empty())
    err_ << " (no terminal to ask: " << options_.unaskedHint << ")";
  err_ << '\n' << std::flush;
  return answer;
}

int ConsoleUi::ShowList(const ListDialog& dialog) {
  out_ << dialog.caption << '\n';
  if (!dialog.message.empty()) out_ << dialog.message << '\n';
  for (const auto& item : dialog.items) out_ << "  " << item << '\n';
  out_.flush();
  return 0;
}

std::unique_ptr<Progress> ConsoleUi::OpenProgress(const ProgressOptions& window) {
  return std::make_unique<ConsoleProgress>(*this, window);
}

std::optional<FileChoice> ConsoleUi::ChooseFile(const FileDialog& dialog) {
  // Files are named on the command line; there is no dialog to show.
  err_ << "(no file dialog: " << dialog.message << ")\n";
  return std::nullopt;
}

bool ConsoleUi::OpenUrl(const std::string& url) {
  out_ << url << '\n';
  return false;
}

}  // namespace sx::ui
