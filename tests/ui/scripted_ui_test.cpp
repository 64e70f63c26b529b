/*
 * Checks the Ui that tests put in place of real windows: answers are queued first, the code under
 * test asks its questions, and the recorded calls are then compared. When a queue runs dry,
 * message boxes fall back to DefaultAnswer() and file dialogs to a cancel. Code that takes no Ui
 * argument reaches the scripted one through Current(), so those tests hold a ScopedUi for as long
 * as they run. The helpers built on top, such as Confirm() and BusyCursor, are checked through the
 * same record.
 */
#include "ui/scripted_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sx::ui {
namespace {

// A box with fixed texts; icon, centring and parent keep their defaults, which the tests below
// count on when they expect Parent::None().
MessageBox Box(Buttons buttons, std::optional<Answer> defaultButton = std::nullopt) {
  MessageBox box;
  box.caption = "Caption";
  box.text = "Text";
  box.buttons = buttons;
  box.defaultButton = defaultButton;
  return box;
}

// The default button wins only if the box has it. Otherwise the answer is Cancel where there is
// one, No for a Yes/No box, and Ok when that is the only button.
TEST(DefaultAnswerTest, DefaultButtonElseTheCautiousOne) {
  const struct {
    Buttons buttons;
    std::optional<Answer> defaultButton;
    Answer answer;
  } rows[] = {
      {Buttons::Ok, std::nullopt, Answer::Ok},
      {Buttons::OkCancel, std::nullopt, Answer::Cancel},
      {Buttons::OkCancel, Answer::Ok, Answer::Ok},
      {Buttons::YesNo, std::nullopt, Answer::No},
      {Buttons::YesNo, Answer::Yes, Answer::Yes},
      {Buttons::YesNo, Answer::No, Answer::No},
      {Buttons::YesNo, Answer::Ok, Answer::No},  // not one of its buttons
      {Buttons::Ok, Answer::Cancel, Answer::Ok},
      {Buttons::YesNoCancel, std::nullopt, Answer::Cancel},
      {Buttons::YesNoCancel, Answer::No, Answer::No},
      {Buttons::YesNoCancel, Answer::Ok, Answer::Cancel},  // not one of its buttons
  };
  for (const auto& r : rows) EXPECT_EQ(DefaultAnswer(Box(r.buttons, r.defaultButton)), r.answer);
}

TEST(ScriptedUiTest, AnswersFromTheQueueThenByDefaultAndRecordsEveryBox) {
  ScriptedUi ui;
  ui.QueueAnswer(Answer::No);
  ui.QueueAnswer(Answer::Yes);
  // Only its address is used, as the identity of a parent window.
  int page = 0;
  MessageBox stop = Box(Buttons::YesNo, Answer::No);
  stop.caption = "Reading Floppy Disk A:";
  stop.text = "Are you sure you want to stop?";
  stop.icon = Icon::Exclamation;
  stop.centre = true;
  stop.parent = Parent::Of(&page);
  EXPECT_EQ(ui.ShowMessage(stop), Answer::No);
  // Yes differs from the box's default, so this answer can only have come from the queue.
  EXPECT_EQ(ui.ShowMessage(stop), Answer::Yes);
  EXPECT_TRUE(ui.ScriptEmpty());
  // The queue is empty now: this box falls back to its default button, the next one, which has
  // none, to Cancel.
  EXPECT_EQ(ui.ShowMessage(stop), Answer::No);
  EXPECT_EQ(ui.ShowMessage(Box(Buttons::OkCancel)), Answer::Cancel);

  const auto shown = ui.Messages();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].caption, "Reading Floppy Disk A:");
  EXPECT_EQ(shown[0].text, "Are you sure you want to stop?");
  EXPECT_EQ(shown[0].buttons, Buttons::YesNo);
  EXPECT_EQ(shown[0].icon, Icon::Exclamation);
  EXPECT_EQ(shown[0].defaultButton, Answer::No);
  EXPECT_TRUE(shown[0].centre);
  EXPECT_EQ(shown[0].parent, Parent::Of(&page));
  // The record keeps the answer given along with the box, whether it was queued or a default.
  EXPECT_EQ(shown[1].answer, Answer::Yes);
  EXPECT_EQ(shown[3].parent, Parent::None());
  EXPECT_EQ(shown[3].answer, Answer::Cancel);
}

// The transfer engine's loop in small: stop pressed at track 72, the user
// answers No and the work goes on with the same track; at 100 Yes ends it.
TEST(ScriptedUiTest, ProgressStopsWhereScriptedAndResumes) {
  ScriptedUi ui;
  // The loop below asks Current() for its window and its boxes, as an engine without a Ui argument
  // would.
  ScopedUi use(ui);
  ui.StopAtProgress(72);
  ui.StopAtProgress(100);
  // Queued in the order of the stops: No belongs to the one at 72, Yes to the one at 100.
  ui.QueueAnswer(Answer::No);
  ui.QueueAnswer(Answer::Yes);

  ProgressOptions window;
  window.title = "Reading Floppy Disk A:";
  window.message = "Just a small description";
  window.maximum = 160;
  auto progress = Current().OpenProgress(window);
  EXPECT_EQ(ui.OpenProgressWindows(), 1);
  std::vector<int> stoppedAt;
  int done = 0;
  for (; done < 160; ++done) {
    progress->SetTitle("Reading Floppy Disk A: (" + std::to_string(done * 100 / 160) + "%)");
    progress->ProcessEvents();
    // False means that a stop is pending; the scripted stops fire on the value passed here.
    if (!progress->Update(done, "track " + std::to_string(done))) {
      EXPECT_TRUE(progress->StopPressed());
      stoppedAt.push_back(done);
      // Leaves the loop before `++done`, which is why `done` is still 100 afterwards.
      if (Current().ShowMessage(Box(Buttons::YesNo, Answer::No)) == Answer::Yes) break;
      // Takes the stop back, or StopPressed() would stay set; the loop then moves on to 73.
      progress->Resume();
      EXPECT_FALSE(progress->StopPressed());
    }
  }
  progress->Close();
  EXPECT_EQ(done, 100);
  EXPECT_EQ(stoppedAt, (std::vector<int>{72, 100}));
  EXPECT_EQ(ui.OpenProgressWindows(), 0);

  const auto opened = ui.CallsOf(CallKind::ProgressOpen);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].caption, "Reading Floppy Disk A:");
  EXPECT_EQ(opened[0].text, "Just a small description");
  EXPECT_EQ(opened[0].value, 160);
  const auto updates = ui.CallsOf(CallKind::ProgressUpdate);
  // Values 0 to 100, both included, so an update's index is also its track.
  ASSERT_EQ(updates.size(), 101u);
  EXPECT_EQ(updates[72].value, 72);
  // 72 * 100 / 160 is 45 in whole numbers. The caption is the title last set before the update.
  EXPECT_EQ(updates[72].caption, "Reading Floppy Disk A: (45%)");
  EXPECT_EQ(updates[72].text, "track 72");
  EXPECT_EQ(ui.CallsOf(CallKind::ProgressResume).size(), 1u);
  EXPECT_EQ(ui.CallsOf(CallKind::ProgressEvents).size(), 101u);
  EXPECT_EQ(ui.CallsOf(CallKind::ProgressClose).size(), 1u);
}

// Nobody calls Close() here: the end of the inner scope destroys the window, which must record
// exactly one close.
TEST(ScriptedUiTest, ADroppedProgressWindowCloses) {
  ScriptedUi ui;
  { auto p = ui.OpenProgress({}); }
  EXPECT_EQ(ui.OpenProgressWindows(), 0);
  EXPECT_EQ(ui.CallsOf(CallKind::ProgressClose).size(), 1u);
}

TEST(ScriptedUiTest, AMultiSelectDialogTakesSeveralQueuedFiles) {
  ScriptedUi ui;
  ui.QueueFiles({"/images/a.dsk", "/images/b.img"}, 1);
  FileDialog d;
  d.flags = kMultiSelect;
  const auto chosen = ui.ChooseFile(d);
  ASSERT_TRUE(chosen.has_value());
  // With several files chosen, `path` is the first of `paths`.
  EXPECT_EQ(chosen->path, "/images/a.dsk");
  EXPECT_EQ(chosen->paths, (std::vector<std::string>{"/images/a.dsk", "/images/b.img"}));
  EXPECT_EQ(chosen->filterIndex, 1);
}

// Only a dot in the last part of the path counts as an extension, with either kind of slash as
// separator: the dots in `images.old` and `ti.v2` do not. An empty default adds nothing, not even
// a dot.
TEST(FileDialogTest, ADefaultExtensionGoesOnlyToANameWithoutOne) {
  EXPECT_EQ(WithDefaultExtension("/images/disk", "dsk"), "/images/disk.dsk");
  EXPECT_EQ(WithDefaultExtension("/images/disk.img", "dsk"), "/images/disk.img");
  EXPECT_EQ(WithDefaultExtension("/images.old/disk", "dsk"), "/images.old/disk.dsk");
  EXPECT_EQ(WithDefaultExtension("C:\\ti.v2\\disk", "dsk"), "C:\\ti.v2\\disk.dsk");
  EXPECT_EQ(WithDefaultExtension("/images/disk", ""), "/images/disk");
}

TEST(ScriptedUiTest, FileDialogsTakeTheQueuedChoiceThenCancel) {
  ScriptedUi ui;
  ui.QueueFile("/images/disk.dsk", 2);
  ui.QueueFileCancel();
  FileDialog d;
  d.kind = FileDialogKind::Save;
  d.message = "Select Disk Image File";
  d.folder = ".";
  d.name = "disk.img";
  d.wildcard = "A (*.img)|*.img|All Files (*.*)|*.*";
  d.filterIndex = 1;
  d.flags = kOverwritePrompt | kHideReadOnly | kChangeDir;
  const auto first = ui.ChooseFile(d);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->path, "/images/disk.dsk");
  // The queued filter, not the 1 the dialog was opened with.
  EXPECT_EQ(first->filterIndex, 2);
  EXPECT_FALSE(ui.ChooseFile(d).has_value());
  EXPECT_FALSE(ui.ChooseFile(d).has_value()) << "an empty script cancels";
  const auto asked = ui.CallsOf(CallKind::FileDialog);
  // Cancelled dialogs are recorded too, the one that met an empty script included.
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].file.kind, FileDialogKind::Save);
  EXPECT_EQ(asked[0].file.wildcard, d.wildcard);
  EXPECT_EQ(asked[0].file.flags, d.flags);
  // A file dialog is recorded with its message as the caption and the suggested name as the text.
  EXPECT_EQ(asked[0].caption, "Select Disk Image File");
  EXPECT_EQ(asked[0].text, "disk.img");
}

TEST(ScriptedUiTest, ListsSoundsAndUrlsAreRecorded) {
  ScriptedUi ui;
  ui.QueueListChoice(1);
  EXPECT_EQ(ui.ShowList({"BIOS Floppy Drives", "The following drives", {"a", "b"}, Parent::Top()}), 1);
  // No choice is queued any more, so the list answers 0.
  EXPECT_EQ(ui.ShowList({"Drive A:", "m", {}, {}}), 0);
  ui.PlaySound("SystemStart", SoundKind::System);
  ui.StopSound();
  EXPECT_TRUE(ui.OpenUrl("mailto:someone@example.org?body=x"));
  // Opening succeeds until this is set; the refused address below is still recorded, as the sixth
  // call.
  ui.SetUrlResult(false);
  EXPECT_FALSE(ui.OpenUrl("mailto:x"));

  const auto& calls = ui.Calls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].kind, CallKind::List);
  EXPECT_EQ(calls[0].items, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(calls[0].parent, Parent::Top());
  EXPECT_EQ(calls[2].kind, CallKind::Sound);
  EXPECT_EQ(calls[2].text, "SystemStart");
  EXPECT_EQ(calls[2].sound, SoundKind::System);
  EXPECT_EQ(calls[3].kind, CallKind::StopSound);
  EXPECT_EQ(calls[4].text, "mailto:someone@example.org?body=x");
}

// Relies on no Ui being installed when it starts, which holds as long as every other test installs
// its own through a ScopedUi that ends with the test.
TEST(UiTest, CurrentIsSilentUntilOneIsInstalledAndScopedUiPutsItBack) {
  // The silent Ui answers like an empty script and opens nothing.
  EXPECT_EQ(Current().ShowMessage(Box(Buttons::OkCancel)), Answer::Cancel);
  EXPECT_FALSE(Current().ChooseFile({}).has_value());
  EXPECT_FALSE(Current().OpenUrl("mailto:x"));
  // True: without a script nothing ever presses stop, so work under the silent Ui runs through.
  EXPECT_TRUE(Current().OpenProgress({})->Update(5, ""));

  ScriptedUi outer, inner;
  {
    ScopedUi a(outer);
    EXPECT_EQ(&Current(), &outer);
    {
      ScopedUi b(inner);
      EXPECT_EQ(&Current(), &inner);
    }
    EXPECT_EQ(&Current(), &outer);
  }
  // `outer` is still alive here, so its address cannot have been reused by another Ui.
  EXPECT_NE(&Current(), &outer);
}

// Each cursor adds one to the depth for its scope: 2 inside both, 1 after the inner one, 0 at the
// end, with as many ends as begins.
TEST(UiTest, BusyCursorNestsAndAlwaysEnds) {
  ScriptedUi ui;
  ScopedUi use(ui);
  {
    BusyCursor a;
    {
      BusyCursor b;
      EXPECT_EQ(ui.BusyDepth(), 2);
    }
    EXPECT_EQ(ui.BusyDepth(), 1);
  }
  EXPECT_EQ(ui.BusyDepth(), 0);
  EXPECT_EQ(ui.CallsOf(CallKind::BusyBegin).size(), 2u);
  EXPECT_EQ(ui.CallsOf(CallKind::BusyEnd).size(), 2u);
}

// Notice and Refusal have an Ok button only, so the empty queue answers them with Ok; they differ
// in their icon.
TEST(UiTest, TheThreeKindsOfBox) {
  ScriptedUi ui;
  ScopedUi use(ui);
  int page = 0;
  EXPECT_EQ(Notice("N", "n"), Answer::Ok);
  EXPECT_EQ(Refusal("R", "r", Parent::Of(&page)), Answer::Ok);
  ui.QueueAnswer(Answer::Ok);
  EXPECT_TRUE(Confirm("C", "c")) << "queued OK";
  // The queue is empty again, and an OK/Cancel box without a default button answers Cancel.
  EXPECT_FALSE(Confirm("C", "c")) << "anything but OK counts as no";
  const auto shown = ui.Messages();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].buttons, Buttons::Ok);
  EXPECT_EQ(shown[0].icon, Icon::Exclamation);
  EXPECT_EQ(shown[0].parent, Parent::None());
  EXPECT_EQ(shown[1].icon, Icon::Error);
  EXPECT_EQ(shown[1].parent, Parent::Of(&page));
  EXPECT_EQ(shown[2].buttons, Buttons::OkCancel);
}

}  // namespace
}  // namespace sx::ui
