/*
 * Checks how message boxes and progress windows behave when a text console stands in for them.
 * Questions are answered by the policy, by typed input or, with nobody to ask, by declining;
 * progress is printed as plain lines or redrawn as one terminal line. Each test drives a ConsoleUi
 * over string streams and reads back what landed on the output and the error stream. A stop is
 * requested without naming a console, so the tests that do so let an event pass take it up and
 * then resume. Tests of the terminal line supply their own clock, so the times shown do not depend
 * on the machine.
 */
#include "ui/console_ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace sx::ui {
namespace {

// The text has a blank line in it so that a test can tell a question, printed with its line
// breaks, from a notice, whose lines are joined. The text is the same for every question; callers
// tell them apart by caption.
MessageBox Question(std::string caption, Buttons buttons,
                    std::optional<Answer> defaultButton = std::nullopt) {
  MessageBox box;
  box.caption = std::move(caption);
  box.text = "Line one.\n\nLine two.";
  box.buttons = buttons;
  box.defaultButton = defaultButton;
  return box;
}

// The streams stand before ui because members are built in order of declaration and ui is handed
// all three; moved above them, it would be given streams not yet constructed.
struct Console {
  std::ostringstream out, err;
  std::istringstream in;
  ConsoleUi ui;
  explicit Console(ConsoleOptions options, std::string input = {})
      : in(std::move(input)), ui(out, err, in, options) {}

  std::unique_ptr<Progress> Open(const std::string& title, int maximum) {
    ProgressOptions window;
    window.title = title;
    window.maximum = maximum;
    return ui.OpenProgress(window);
  }
};

TEST(ConsoleUiTest, NoticeIsOneLineWithTheTextsLinesJoined) {
  Console c({});
  MessageBox box;
  box.caption = "Writing Completed with Warnings";
  box.text = "The file is bigger than the disk - some data has been ignored.\n\n"
             "Apart from this, the operation completed OK.";
  // Ok comes back although the options are the defaults and the input is empty: a notice leaves
  // nothing to decline. The line break and the blank line in the text shrink to a single space.
  EXPECT_EQ(c.ui.ShowMessage(box), Answer::Ok);
  EXPECT_EQ(c.out.str(),
            "Writing Completed with Warnings: The file is bigger than the disk - some data has "
            "been ignored. Apart from this, the operation completed OK.\n");
}

// What the work achieved is the output; warnings and errors are not.
TEST(ConsoleUiTest, InformationGoesToTheOutputWarningsAndErrorsToTheErrorStream) {
  const struct {
    Icon icon;
    bool output;
  } rows[] = {{Icon::Information, true}, {Icon::None, true}, {Icon::Exclamation, false},
              {Icon::Error, false}, {Icon::Question, false}};
  // A new console for each row keeps the streams empty at the start. The box has no caption, so
  // the line begins with the text itself, without a colon in front.
  for (const auto& r : rows) {
    Console c({});
    MessageBox box;
    box.text = "Reading completed successfully.";
    box.icon = r.icon;
    c.ui.ShowMessage(box);
    EXPECT_EQ((r.output ? c.out : c.err).str(), "Reading completed successfully.\n");
    EXPECT_EQ((r.output ? c.err : c.out).str(), "");
  }
}

struct AnswerCase {
  const char* name;
  AnswerPolicy policy;
  bool interactive;
  // Some rows supply input that must be ignored: "ok" waits in NoPolicyCancel and NoInputCancel,
  // and both still expect Cancel.
  const char* input;
  Buttons buttons;
  // This decides only what an empty typed line means. In YesPolicyYes the default is No and the
  // policy still answers Yes.
  std::optional<Answer> defaultButton;
  Answer expected;
};

class ConsoleUiAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ConsoleUiAnswerTest, AnswersFromPolicyInputOrNobody) {
  const AnswerCase& p = GetParam();
  ConsoleOptions o;
  o.policy = p.policy;
  o.interactive = p.interactive;
  Console c(o, p.input);
  EXPECT_EQ(c.ui.ShowMessage(Question("Access Error", p.buttons, p.defaultButton)), p.expected);
  // The question and its answer are shown, whoever answered, and never
  // mixed into the results.
  EXPECT_NE(c.err.str().find("Access Error\nLine one.\n\nLine two.\n"), std::string::npos);
  EXPECT_EQ(c.out.str(), "");
}

// Typed answers are matched without regard to case or surrounding blanks, and an unknown word such
// as "maybe" leads to reading the next line. End of input declines instead of asking again. With
// three buttons a typed "no" is No, while declining on the user's behalf is Cancel, which gives up
// the whole operation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleUiAnswerTest,
    ::testing::Values(
        AnswerCase{"YesPolicyOk", AnswerPolicy::Yes, false, "", Buttons::OkCancel, {}, Answer::Ok},
        AnswerCase{"YesPolicyYes", AnswerPolicy::Yes, false, "", Buttons::YesNo, Answer::No,
                   Answer::Yes},
        AnswerCase{"NoPolicyCancel", AnswerPolicy::No, true, "ok\n", Buttons::OkCancel, {},
                   Answer::Cancel},
        // Nobody to ask: the negative answer, never a wait.
        AnswerCase{"NoInputCancel", AnswerPolicy::Ask, false, "ok\n", Buttons::OkCancel, {},
                   Answer::Cancel},
        AnswerCase{"NoInputNo", AnswerPolicy::Ask, false, "", Buttons::YesNo, {}, Answer::No},
        AnswerCase{"TypedOk", AnswerPolicy::Ask, true, "ok\n", Buttons::OkCancel, {}, Answer::Ok},
        AnswerCase{"TypedY", AnswerPolicy::Ask, true, "Y\n", Buttons::YesNo, {}, Answer::Yes},
        AnswerCase{"TypedCancel", AnswerPolicy::Ask, true, " cancel \n", Buttons::OkCancel, {},
                   Answer::Cancel},
        AnswerCase{"GarbageThenYes", AnswerPolicy::Ask, true, "maybe\nyes\n", Buttons::YesNo, {},
                   Answer::Yes},
        AnswerCase{"EnterTakesDefault", AnswerPolicy::Ask, true, "\n", Buttons::YesNo, Answer::No,
                   Answer::No},
        AnswerCase{"EndOfInputDeclines", AnswerPolicy::Ask, true, "", Buttons::OkCancel, {},
                   Answer::Cancel},
        AnswerCase{"ThreeButtonsTypedNo", AnswerPolicy::Ask, true, "no\n", Buttons::YesNoCancel, {},
                   Answer::No},
        AnswerCase{"ThreeButtonsNobodyCancels", AnswerPolicy::No, false, "", Buttons::YesNoCancel,
                   {}, Answer::Cancel}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit keeps a policy of yes from retrying a failing drive forever: with a limit of 2, the
// first two askings get Ok and the third gets Cancel.
TEST(ConsoleUiTest, TheSameQuestionIsAcceptedOnlyUpToTheRepeatLimit) {
  ConsoleOptions o;
  o.policy = AnswerPolicy::Yes;
  o.repeatLimit = 2;
  Console c(o);
  // The same box is shown three times. The later "Format A:" question differs from it in its
  // caption alone, so the caption must count when questions are compared.
  const auto retry = Question("Floppy Disk Drive A: Error", Buttons::OkCancel);
  EXPECT_EQ(c.ui.ShowMessage(retry), Answer::Ok);
  EXPECT_EQ(c.ui.ShowMessage(retry), Answer::Ok);
  EXPECT_EQ(c.ui.ShowMessage(retry), Answer::Cancel);
  // Another question starts a new count.
  EXPECT_EQ(c.ui.ShowMessage(Question("Format A:", Buttons::OkCancel)), Answer::Ok);
}

TEST(ConsoleUiTest, SignalledStopIsNoticedAtTheEventPassAndConfirmedWithoutInput) {
  ConsoleOptions o;  // nobody to ask
  Console c(o);
  auto progress = c.Open("Reading Floppy Disk A:", 10);
  EXPECT_TRUE(progress->Update(1, "Disk Format: x"));
  ConsoleUi::RequestStop();
  // Not before the event pass: a track in progress completes first.
  EXPECT_FALSE(progress->StopPressed());
  // The event pass turns the request into a pressed stop. From then on Update returns false, which
  // tells the work to end, until Resume takes the stop back.
  progress->ProcessEvents();
  EXPECT_TRUE(progress->StopPressed());
  EXPECT_FALSE(progress->Update(2, "Disk Format: x"));
  // With nobody to ask and No as the default, this question would normally be declined. The
  // pending stop turns the answer into Yes.
  EXPECT_EQ(c.ui.ShowMessage(Question("Reading Floppy Disk A:", Buttons::YesNo, Answer::No)),
            Answer::Yes);
  progress->Resume();
  EXPECT_FALSE(progress->StopPressed());
  EXPECT_TRUE(progress->Update(3, "Disk Format: x"));
  // With the stop taken back, a Yes/No question is declined again.
  EXPECT_EQ(c.ui.ShowMessage(Question("Other", Buttons::YesNo)), Answer::No);
}

// A stop asked for by signal is not asked about again, whoever answers for
// the user: the signal would otherwise change nothing and the work hold the
// drive on, waiting for an answer nobody may give.
TEST(ConsoleUiTest, SignalledStopIsConfirmedWithoutAQuestionUnderEveryPolicy) {
  // The rows pair each policy with input that would say no or with none at all, so a Yes below can
  // come from the stop alone, except under --yes, which would accept anyway.
  const struct {
    const char* name;
    AnswerPolicy policy;
    bool interactive;
    const char* input;
  } rows[] = {
      {"nobody to ask", AnswerPolicy::Ask, false, ""},
      {"--yes", AnswerPolicy::Yes, false, ""},
      {"--no", AnswerPolicy::No, false, ""},
      {"--no at a terminal", AnswerPolicy::No, true, "no\n"},
      {"at a terminal", AnswerPolicy::Ask, true, "no\n"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ConsoleOptions o;
    o.policy = r.policy;
    o.interactive = r.interactive;
    Console c(o, r.input);
    auto progress = c.Open("Reading Floppy Disk A:", 10);
    ConsoleUi::RequestStop();
    progress->ProcessEvents();
    ASSERT_TRUE(progress->StopPressed());
    EXPECT_EQ(c.ui.ShowMessage(Question("Reading Floppy Disk A:", Buttons::YesNo, Answer::No)),
              Answer::Yes);
    EXPECT_EQ(c.err.str().find("Are you sure"), std::string::npos) << c.err.str();
    EXPECT_NE(c.err.str().find("Stopping."), std::string::npos) << c.err.str();
    // Only the stop: other questions keep the policy's answer, and what the
    // user typed is still there for them.
    progress->Resume();
    // The yes policy is left out because it would accept this question as well.
    if (r.policy != AnswerPolicy::Yes) {
      EXPECT_EQ(c.ui.ShowMessage(Question("Other", Buttons::YesNo)), Answer::No);
    }
  }
}

TEST(ConsoleUiTest, PlainProgressPrintsALineForEachTenth) {
  Console c({});
  auto progress = c.Open("Reading Floppy Disk A:", 100);
  // A hundred updates make ten lines, one each at 0, 10 and so on up to 90. The message changes
  // exactly at 50, so the line for 50% shows whether a line carries the message of its own update
  // or the one before.
  for (int i = 0; i < 100; ++i) {
    progress->SetTitle("Reading Floppy Disk A: (" + std::to_string(i) + "%)");
    progress->Update(i, i < 50 ? "first" : "second");
  }
  progress->SetTitle("Reading Floppy Disk A: (100%)");
  progress->Close();
  const std::string text = c.err.str();
  std::size_t lines = 0;
  for (char ch : text) lines += ch == '\n';
  // Tenths 0 to 9, then the final title.
  EXPECT_EQ(lines, 11u) << text;
  EXPECT_NE(text.find("Reading Floppy Disk A: (50%): second\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("Reading Floppy Disk A: (100%)\n")) << text;
  EXPECT_TRUE(c.out.str().empty());
}

// The lines drawn on a terminal, each carriage return starting one over;
// the blanks that wipe a line are none.
std::vector<std::string> DrawnLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  auto end = [&] {
    // On a line of blanks alone the search returns npos, and adding 1 wraps it to 0, so the erase
    // empties the line and the wipe is not counted as drawn.
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) lines.push_back(line);
    line.clear();
  };
  for (char ch : text) {
    if (ch == '\r' || ch == '\n') {
      end();
    } else {
      line += ch;
    }
  }
  // Text after the last carriage return has no end mark of its own and is still on the screen, so
  // it counts too.
  end();
  return lines;
}

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. The bullet
// in the messages takes three bytes but one column, so size() would overstate the width of a line.
std::size_t Characters(const std::string& s) {
  return static_cast<std::size_t>(std::count_if(s.begin(), s.end(),
                                                [](char ch) { return (ch & 0xC0) != 0x80; }));
}

struct Clock {
  std::chrono::steady_clock::time_point now{};
  ConsoleOptions Options(int width) {
    ConsoleOptions o;
    o.terminal = true;
    o.width = width;
    // The function keeps a pointer to this Clock, so the Clock must outlive the console and stay
    // where it is. The tests declare it first for that reason.
    o.clock = [this] { return now; };
    return o;
  }
};

TEST(ConsoleUiTest, TerminalProgressRedrawsOneLineAsWideAsTheTerminal) {
  for (int width : {40, 60, 80, 132, 200}) {
    SCOPED_TRACE(width);
    Clock clock;
    Console c(clock.Options(width));
    auto progress = c.Open("Writing Floppy Disk B:", 4);
    for (int i = 0; i < 4; ++i) {
      // Time moves before each update, so the four updates come at 3, 6, 9 and 12 seconds after
      // the window opened.
      clock.now += std::chrono::seconds(3);
      progress->Update(i, "cyl " + std::to_string(i) + " head 1, 36kB/360kB \u2022");
    }
    progress->SetTitle("Writing Floppy Disk B: (100%)");
    progress->Close();
    const std::string text = c.err.str();
    // Redrawn in place: carriage returns, and only the final line feed.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    const std::vector<std::string> lines = DrawnLines(text);
    ASSERT_GE(lines.size(), 4u);
    // One column stays free, since a character in the last one can make a terminal wrap and the
    // next carriage return would then start on the wrong row.
    for (const std::string& line : lines) EXPECT_LE(Characters(line), std::size_t(width - 1)) << line;
    // The last line is the closing title, so the final bar is the one before it; the size check
    // above keeps this index valid.
    const std::string& last = lines[lines.size() - 2];
    EXPECT_TRUE(last.starts_with(width > 100 ? "Writing Floppy Disk B: [" : "Writing B: ["))
        << last;
    // At 40 columns the message is not required to fit; only the length of the line, its short
    // title and a steady bar are checked there.
    if (width >= 60) {
      EXPECT_NE(last.find("]  75%  cyl 3 head 1, 36kB/360kB \u2022"), std::string::npos) << last;
    }
    if (width >= 80) {
      // Room for all of it, the bar as long as what is left at first.
      EXPECT_TRUE(last.ends_with("  0:12 elapsed, 0:04 left")) << last;
      EXPECT_TRUE(Characters(lines[0]) == std::size_t(width - 1) || width > 120) << lines[0];
    }
    // The bar keeps its width while the texts beside it change.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      EXPECT_EQ(lines[i].find(']') - lines[i].find('['), lines[0].find(']') - lines[0].find('['))
          << lines[i];
    EXPECT_EQ(lines.back(), "Writing Floppy Disk B: (100%)");
  }
}

TEST(ConsoleUiTest, TerminalProgressGivesUpTheTimesBeforeTheMessage) {
  Clock clock;
  Console c(clock.Options(68));
  auto progress = c.Open("Reading Floppy Disk A:", 10);
  // The expected line is 67 characters long, one less than the width, with no room for the times.
  // Its bar has 21 cells, and half of them is 10.5, drawn as 10.
  progress->Update(5, "cyl 20 head 0, 180kB/360kB");
  EXPECT_EQ(DrawnLines(c.err.str()).back(),
            "Reading A: [##########...........]  50%  cyl 20 head 0, 180kB/360kB");
}

TEST(ConsoleUiTest, TerminalProgressKeepsTheBarWithinItsRangeForAnyValue) {
  struct Case {
    int value;
    double filled;  // share of the bar
  };
  // Values outside 0 to 4 are held at the ends: -3 draws an empty bar and 9 a full one.
  const Case cases[] = {{-3, 0}, {0, 0}, {2, 0.5}, {4, 1}, {9, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    Clock clock;
    Console c(clock.Options(80));
    auto progress = c.Open("Mapping", 4);
    progress->Update(k.value, "m");
    const std::string line = DrawnLines(c.err.str()).back();
    const auto open = line.find('['), close = line.find(']');
    ASSERT_NE(close, std::string::npos) << line;
    const std::string bar = line.substr(open + 1, close - open - 1);
    const auto hashes = std::count(bar.begin(), bar.end(), '#');
    EXPECT_EQ(hashes + std::count(bar.begin(), bar.end(), '.'), static_cast<long>(bar.size()));
    // The cast drops the fraction, as the bar does: a part-filled cell stays a dot.
    EXPECT_EQ(hashes, static_cast<long>(k.filled * static_cast<double>(bar.size()))) << line;
  }
}

TEST(ConsoleUiTest, DurationsReadAsAClock) {
  using std::chrono::seconds;
  EXPECT_EQ(ConsoleUi::DurationText(seconds(0)), "0:00");
  EXPECT_EQ(ConsoleUi::DurationText(seconds(7)), "0:07");
  EXPECT_EQ(ConsoleUi::DurationText(seconds(750)), "12:30");
  // 3723 seconds are 1 hour, 2 minutes and 3 seconds. Minutes get a leading zero only when hours
  // stand before them, and a negative duration reads as 0:00.
  EXPECT_EQ(ConsoleUi::DurationText(seconds(3723)), "1:02:03");
  EXPECT_EQ(ConsoleUi::DurationText(seconds(-5)), "0:00");
}

}  // namespace
}  // namespace sx::ui
