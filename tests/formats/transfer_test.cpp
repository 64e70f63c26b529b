/*
 * Runs whole transfers through RunTransfer against simulated drives and a scripted user interface,
 * then compares the result, the recorded windows and messages, the image file and the bytes on the
 * disk. The fixture builds the job and owns the drives and the script. Disks, faults and answers
 * have to be in place before the run, since RunTransfer comes back only with the final result.
 * Some tests also put their own device layer in front of the drives, to record requests, refuse
 * them or alter the replies. The last part takes a 1.44 MB disk through a file and back for layout
 * types 0 to 14.
 */
#include "formats/transfer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/requests.h"
#include "emulator/testing.h"
#include "formats/catalog.h"
#include "formats/ids.h"
#include "platform/device_io.h"
#include "platform/scoped_io.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_io.h"
#include "tests/support/geometry.h"
#include "tests/support/recording_io.h"
#include "ui/scripted_ui.h"

namespace sx::formats {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ui::Answer;
using ui::CallKind;
// One side of one cylinder on a 1.44 MB disk, 9216 bytes or 9 kB. Disk track t is cylinder t / 2,
// head t % 2, and starts at byte t * kTrack of a plain image.
constexpr std::uint32_t kTrack = 18 * 512;
constexpr const char* kPathA = "\\\\.\\A:";

// The range must lie within b, as nothing here checks it. A size of 0 gives an empty result, so
// two such slices compare equal.
Bytes Slice(const Bytes& b, std::size_t offset, std::size_t size) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(offset),
               b.begin() + static_cast<std::ptrdiff_t>(offset + size));
}

DISK_GEOMETRY GeometryOf(std::uint32_t id) {
  const auto& f = emulator::TestDrives::Format(id);
  return support::Geometry(f.cylinders, id, f.heads, f.sectors, f.BytesPerSector());
}

class TransferTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so ui exists before use_ takes it, and use_
  // is gone before ui is destroyed.
  TransferTest() : use_(ui) {}

  std::string Path(const std::string& name) const { return drives.Folder() + "/" + name; }

  // Every job names drive A and a file in the drives' own folder. Tests change the remaining
  // options, such as skipBadSectors, on the returned copy.
  TransferJob Job(Operation operation, std::uint32_t id, LayoutChoice layout,
                  const std::string& file = "disk.img") {
    TransferJob job;
    job.operation = operation;
    job.driveName = "A:";
    job.devicePath = kPathA;
    job.geometry = GeometryOf(id);
    job.layout = layout;
    job.fileName = Path(file);
    // The address of wizard_ serves as an identity: tests compare it with the parent recorded for
    // each message.
    job.parent = ui::Parent::Of(&wizard_);
    job.caption = "Sectorix Wizard";
    return job;
  }
  TransferJob Job(Operation operation, std::uint32_t id = kDos144, std::size_t layout = 0,
                  const std::string& file = "disk.img") {
    // The layout number is an index within the group that fits the format's geometry, so the same
    // number can mean another layout for another format.
    return Job(operation, id, LayoutChoice(LayoutGroupFor(GeometryOf(id)), layout), file);
  }

  // Returns the bytes put on the disk, for comparison with what a transfer produces. Another seed
  // gives another pattern.
  Bytes InsertPattern(std::uint32_t id = kDos144, std::uint32_t seed = 0) {
    Bytes image = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(id), seed);
    drives.InsertRaw('A', image, id);
    return image;
  }

  std::vector<ui::Call> Of(CallKind kind) const { return ui.CallsOf(kind); }
  ui::Call LastMessage() const {
    auto m = ui.Messages();
    // With no message recorded, an empty one is returned, so a test fails on its comparisons
    // instead of calling back() on an empty list.
    return m.empty() ? ui::Call{CallKind::Message} : m.back();
  }
  // Checks the last message only. Icon and centring differ between outcomes, so the tests check
  // those themselves.
  void ExpectFinal(const std::string& caption, const std::string& text) const {
    const auto m = LastMessage();
    EXPECT_EQ(m.caption, caption);
    EXPECT_EQ(m.text, text);
    EXPECT_EQ(m.buttons, ui::Buttons::Ok);
  }

  emulator::TestDrives drives;
  ui::ScriptedUi ui;

 private:
  // Its value is not used, only its address.
  int wizard_ = 0;
  ui::ScopedUi use_;
};

TEST_F(TransferTest, ReadShowsEveryPercentBelowHundredThenHundredAndTheLineChangesEveryEightTracks) {
  const Bytes image = InsertPattern();
  const TransferResult r = RunTransfer(Job(Operation::Read));

  EXPECT_EQ(r.outcome, TransferOutcome::Succeeded);
  EXPECT_EQ(support::ReadFileBytes(Path("disk.img")), image);
  ExpectFinal("Sectorix Wizard", "Reading completed successfully.");
  EXPECT_EQ(LastMessage().icon, ui::Icon::Information);
  EXPECT_TRUE(LastMessage().centre);

  const auto open = Of(CallKind::ProgressOpen);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].caption, "Reading Floppy Disk A:");
  EXPECT_EQ(open[0].text, "Just a small description");
  // The bar's range is the number of tracks to move, 80 cylinders times 2 heads.
  EXPECT_EQ(open[0].value, 160);
  // The progress window has no parent even though the job names one; the messages do use the job's
  // parent.
  EXPECT_EQ(open[0].parent, ui::Parent::None());
  // It can be stopped, is modal for the application, shows its times and
  // carries the program's icon.
  EXPECT_TRUE(open[0].window.canStop);
  EXPECT_TRUE(open[0].window.appModal);
  EXPECT_TRUE(open[0].window.showTimes);
  EXPECT_TRUE(open[0].window.programIcon);

  const auto titles = Of(CallKind::ProgressTitle);
  // One title for each track and a last one for 100%. The division rounds down, so track 159 gives
  // 15900 / 160 = 99 and 100% cannot appear before the end.
  ASSERT_EQ(titles.size(), 161u);
  for (int t = 0; t < 160; ++t)
    ASSERT_EQ(titles[t].text, "Reading Floppy Disk A: (" + std::to_string(t * 100 / 160) + "%)");
  EXPECT_EQ(titles[72].text, "Reading Floppy Disk A: (45%)");
  EXPECT_EQ(titles[159].text, "Reading Floppy Disk A: (99%)");
  EXPECT_EQ(titles[160].text, "Reading Floppy Disk A: (100%)");

  const auto updates = Of(CallKind::ProgressUpdate);
  // One fewer than the titles, because the closing 100% comes without another move of the bar.
  ASSERT_EQ(updates.size(), 160u);
  const std::string disk = "Disk Format: 80/2/18x512 (DOS 3.5\" 1.44MB) 1440kB";
  const std::string file = "File Format: Standard disk image (*.img)";
  for (int t = 0; t < 160; ++t) {
    ASSERT_EQ(updates[t].value, t);
    // Tracks 0 to 7 show the disk line, 8 to 15 the file line, 16 to 23 the amount, and track 24
    // starts over with the disk line. The amount is checked separately below.
    const int k = (t / 8) % 3;
    if (k == 0) {
      EXPECT_EQ(updates[t].text, disk) << t;
    }
    if (k == 1) {
      EXPECT_EQ(updates[t].text, file) << t;
    }
  }
  // The amount counts the tracks finished before this one: 16 * 9 kB = 144 kB, and 23 * 9 kB = 207
  // kB.
  EXPECT_EQ(updates[16].text, "Amount copied: 144kB of 1440kB");
  EXPECT_EQ(updates[23].text, "Amount copied: 207kB of 1440kB");
  EXPECT_EQ(updates[24].text, disk);
  // Events are let through once per track, before the bar moves.
  EXPECT_EQ(Of(CallKind::ProgressEvents).size(), 160u);
  // Windows and busy states that were opened must also be closed by the time RunTransfer returns.
  EXPECT_EQ(ui.OpenProgressWindows(), 0);
  EXPECT_EQ(ui.BusyDepth(), 0);
  EXPECT_EQ(Of(CallKind::BusyBegin).size(), 1u);
}

TEST_F(TransferTest, AfterTheLastAttemptExtendedAccessEndsAndTheFormatIsReleased) {
  InsertPattern();
  support::RecordingIo io;
  // Declared after io, so the redirection ends before the recorder is destroyed.
  platform::ScopedIo scoped(io);
  RunTransfer(Job(Operation::Read));
  const auto codes = io.Codes();
  // The next line indexes from the end; with fewer than two codes the unsigned subtraction would
  // wrap.
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[codes.size() - 2], driver::kIoctlEndExtendedAccess);
  EXPECT_EQ(codes.back(), driver::kIoctlReleaseFormat);
  // Opened with extended access and the format selected.
  EXPECT_EQ(codes.front(), driver::kIoctlBeginExtendedAccess);
}

TEST_F(TransferTest, WritingAFileOneByteLongerEndsWithTheBiggerWarning) {
  const Bytes image = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(kDos144), 7);
  drives.InsertFormatted('A', kDos144);
  Bytes file = image;
  // The file is now 1474561 bytes, one more than the disk holds. The whole disk is still written
  // and only the extra byte is dropped.
  file.push_back(0x42);
  support::WriteFileBytes(Path("disk.img"), file);

  const TransferResult r = RunTransfer(Job(Operation::Write));
  EXPECT_EQ(r.outcome, TransferOutcome::CompletedWithWarnings);
  ExpectFinal("Writing Completed with Warnings",
              "The file is bigger than the disk - some data has been ignored.\n\n"
              "Apart from this, the operation completed OK.");
  EXPECT_EQ(LastMessage().icon, ui::Icon::Exclamation);
  EXPECT_FALSE(LastMessage().centre);
  EXPECT_EQ(drives.MediumBytes('A'), image);
}

TEST_F(TransferTest, WritingHalfADiskStopsAfterTheFilesLastTrackWithTheSmallerWarning) {
  drives.InsertFormatted('A', kDos144);
  // Taken before the write, to show afterwards that the second half of the disk was left alone.
  const Bytes blank = drives.MediumBytes('A');
  const Bytes image = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(kDos144), 3);
  // Half the image is 737280 bytes, exactly 80 tracks, so the file ends on a track boundary.
  support::WriteFileBytes(Path("disk.img"), Slice(image, 0, image.size() / 2));

  const TransferResult r = RunTransfer(Job(Operation::Write));
  EXPECT_EQ(r.outcome, TransferOutcome::CompletedWithWarnings);
  EXPECT_EQ(r.tracksDone, 80u);
  ExpectFinal("Writing Completed with Warnings",
              "The file is smaller than the disk - not all of the disk has been written.\n\n"
              "Apart from this, the operation completed OK.");
  const Bytes disk = drives.MediumBytes('A');
  EXPECT_EQ(Slice(disk, 0, image.size() / 2), Slice(image, 0, image.size() / 2));
  EXPECT_EQ(Slice(disk, image.size() / 2, image.size() / 2),
            Slice(blank, image.size() / 2, image.size() / 2));
  // 80 * 100 / 160 = 50. The title stays there because a write cut short by its file does not go
  // on to 100%.
  EXPECT_EQ(Of(CallKind::ProgressTitle).back().text, "Writing Floppy Disk A: (50%)");
}

TEST_F(TransferTest, HeadOneOnlyMovesEightyTracksFromTheOddDiskTracks) {
  const Bytes image = InsertPattern();
  const TransferJob job = Job(Operation::Read, kDos144, 21);  // "Head 1 only"
  ASSERT_EQ(job.layout.Type(), 3);
  const TransferResult r = RunTransfer(job);

  EXPECT_EQ(r.outcome, TransferOutcome::Succeeded);
  EXPECT_EQ(r.tracks, 80u);
  EXPECT_EQ(Of(CallKind::ProgressOpen)[0].value, 80);
  const Bytes file = support::ReadFileBytes(Path("disk.img"));
  ASSERT_EQ(file.size(), 80u * kTrack);
  // File track n comes from disk track 2n + 1, which is head 1 of cylinder n: 0 from 1, 79 from
  // 159.
  for (std::size_t n = 0; n < 80; ++n)
    ASSERT_EQ(Slice(file, n * kTrack, kTrack), Slice(image, (2 * n + 1) * kTrack, kTrack)) << n;
  // The total follows the layout, not the disk: 80 tracks of 9 kB are 720 kB.
  EXPECT_EQ(Of(CallKind::ProgressUpdate)[16].text, "Amount copied: 144kB of 720kB");
}

TEST_F(TransferTest, FormattingLaysDownEveryTrackInCylinderThenHeadOrder) {
  drives.InsertBlank('A');
  support::RecordingIo io;
  platform::ScopedIo scoped(io);
  const TransferResult r = RunTransfer(Job(Operation::Format));

  EXPECT_EQ(r.outcome, TransferOutcome::Succeeded);
  ExpectFinal("Sectorix Wizard", "Formatting completed successfully.");
  std::vector<std::pair<DWORD, DWORD>> order;
  for (const auto& c : io.Controls()) {
    if (c.code != IOCTL_DISK_FORMAT_TRACKS) continue;
    FORMAT_PARAMETERS p{};
    // The size is checked before the copy, which would otherwise read past the recorded bytes.
    ASSERT_EQ(c.in.size(), sizeof p);
    std::memcpy(&p, c.in.data(), sizeof p);
    EXPECT_EQ(p.MediaType, static_cast<MEDIA_TYPE>(kDos144));
    // Start and end agree for both cylinder and head, so each request covers a single track. That
    // lets progress and a stop work track by track.
    EXPECT_EQ(p.StartCylinderNumber, p.EndCylinderNumber);
    EXPECT_EQ(p.StartHeadNumber, p.EndHeadNumber);
    order.emplace_back(p.StartCylinderNumber, p.StartHeadNumber);
  }
  ASSERT_EQ(order.size(), 160u);
  // Both heads of a cylinder come before the next cylinder: request 3 is cylinder 1, head 1.
  for (DWORD t = 0; t < 160; ++t) EXPECT_EQ(order[t], std::make_pair(t / 2, t % 2)) << t;
  // Formatting always shows the disk line.
  for (const auto& u : Of(CallKind::ProgressUpdate))
    ASSERT_EQ(u.text, "Disk Format: 80/2/18x512 (DOS 3.5\" 1.44MB) 1440kB");
  const Bytes disk = drives.MediumBytes('A', kDos144);
  ASSERT_EQ(disk.size(), 1474560u);
  // A set keeps each value once, so a disk filled evenly shrinks to the single fill byte of its
  // format.
  EXPECT_EQ(std::set<std::uint8_t>(disk.begin(), disk.end()),
            std::set<std::uint8_t>{emulator::TestDrives::Format(kDos144).fill});
}

TEST_F(TransferTest, RefusedFormatRequestEndsWithFormattingFailedAndTheSystemsText) {
  drives.InsertBlank('A');
  // Cylinder 5, head 1 is disk track 5 * 2 + 1 = 11, so tracks 0 to 10 are formatted before the
  // refusal.
  drives.AddFormatFailure('A', 5, 1);
  const TransferResult r = RunTransfer(Job(Operation::Format));

  EXPECT_EQ(r.outcome, TransferOutcome::Failed);
  EXPECT_EQ(r.tracksDone, 11u);  // (0,0) to (5,0)
  EXPECT_EQ(r.status, driver::SessionStatus::FormatFailed);
  const auto m = LastMessage();
  EXPECT_EQ(m.caption, "Formatting Failed");
  EXPECT_EQ(m.icon, ui::Icon::Error);
  EXPECT_FALSE(m.centre);
  EXPECT_EQ(m.text, r.statusText +
                        "\n\n11 of 160 tracks of the disk had been formatted."
                        "\n\nThe operation was abandoned.");
  EXPECT_FALSE(r.statusText.empty());
  // A text that is not empty could still be the one for success, which would tell the user nothing
  // about the failure.
  EXPECT_NE(r.statusText, "The drive and media are OK.");
}

TEST_F(TransferTest, FormatRequestRefusedAsNotReadyEndsWithTheNotReadyText) {
  drives.InsertBlank('A');
  support::RecordingIo io;
  platform::ScopedIo scoped(io);
  int formats = 0;  // the fourth format-tracks request fails
  // Returning nothing lets a request through; returning false refuses it with hookError. The
  // counter moves only on format requests, because the code is compared first.
  io.hook = [&formats](DWORD code, auto, void*, DWORD, DWORD*) -> std::optional<bool> {
    if (code == IOCTL_DISK_FORMAT_TRACKS && formats++ == 3) return false;
    return std::nullopt;
  };
  io.hookError = ERROR_NOT_READY;
  const TransferResult r = RunTransfer(Job(Operation::Format));
  EXPECT_EQ(r.outcome, TransferOutcome::Failed);
  // Requests 0, 1 and 2 went through. A fifth request would have passed the hook, so ending here
  // also shows that the refused track is not tried again.
  EXPECT_EQ(r.tracksDone, 3u);
  ExpectFinal("Formatting Failed",
              "The device is not ready.\n\nThis usually means the drive door is open,\n"
              "the media is invalid (e.g. wrong density),\nor the media is damaged."
              "\n\n3 of 160 tracks of the disk had been formatted."
              "\n\nThe operation was abandoned.");
}

struct StopCase {
  const char* name;
  Operation operation;
  bool mediumFirst;  // the disk holds the pattern (read) or is formatted
};

// The parameter comes in through WithParamInterface because TransferTest already derives from
// Test; TestWithParam would bring in a second Test base.
class TransferStopTest : public TransferTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(TransferStopTest, NoCarriesOnWithTheSameTrackAndYesKeepsWhatWasDoneAndEndsCancelled) {
  const StopCase& p = GetParam();
  const Bytes image = emulator::TestDrives::PatternImage(emulator::TestDrives::Format(kDos144), 9);
  // Each function needs its own start: a read a disk with the pattern, a write a formatted disk
  // and a full image file, a format a blank disk.
  if (p.operation == Operation::Read) {
    drives.InsertRaw('A', image, kDos144);
  } else if (p.operation == Operation::Write) {
    drives.InsertFormatted('A', kDos144);
    support::WriteFileBytes(Path("disk.img"), image);
  } else {
    drives.InsertBlank('A');
  }
  // Answers are taken in the order queued, so the stop at 72 gets No and the stop at 100 gets Yes.
  ui.StopAtProgress(72);
  ui.QueueAnswer(Answer::No);
  ui.StopAtProgress(100);
  ui.QueueAnswer(Answer::Yes);

  const TransferResult r = RunTransfer(Job(p.operation));
  // Both stops and both answers were used; anything left over would mean that a question was not
  // asked.
  EXPECT_TRUE(ui.ScriptEmpty());
  EXPECT_TRUE(r.stoppedByUser);
  EXPECT_EQ(r.tracksDone, 100u);
  EXPECT_EQ(r.outcome, TransferOutcome::Cancelled);
  // Also for a write, whose session finds the rest of the file left over.
  const std::string done[] = {"The image holds 100 of 160 tracks.",
                              "100 of 160 tracks of the disk had been written.",
                              "100 of 160 tracks of the disk had been formatted."};
  ExpectFinal("Sectorix Wizard",
              "The operation was cancelled.\n\n" + done[static_cast<int>(p.operation)]);
  EXPECT_EQ(LastMessage().icon, ui::Icon::Error);
  // The status keeps what the session found, 60 tracks of the file left over, while the outcome
  // and the final message report the user's stop instead of a warning.
  if (p.operation == Operation::Write) {
    EXPECT_EQ(r.status, driver::SessionStatus::FileBiggerThanDisk);
  }

  const auto messages = ui.Messages();
  // Two questions and the closing message.
  ASSERT_EQ(messages.size(), 3u);
  const std::string op = ProgressiveWord(p.operation);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(messages[i].caption, op + " Floppy Disk A:");
    EXPECT_EQ(messages[i].text, "Are you sure you want to stop?");
    EXPECT_EQ(messages[i].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(messages[i].defaultButton, Answer::No);
    EXPECT_EQ(messages[i].icon, ui::Icon::Exclamation);
    EXPECT_TRUE(messages[i].centre);
    EXPECT_EQ(messages[i].parent, Job(p.operation).parent);
  }
  // The window resumes after the No; the Yes ends the transfer without resuming it.
  EXPECT_EQ(Of(CallKind::ProgressResume).size(), 1u);

  // Track 72 was moved once, after the No, and nothing from track 100 on.
  const auto updates = Of(CallKind::ProgressUpdate);
  // Values 0 to 100 make 101 updates. The bar had reached 100 when the second question came, but
  // that track was not moved, so tracksDone is 100.
  ASSERT_EQ(updates.size(), 101u);
  EXPECT_EQ(updates[72].value, 72);
  EXPECT_EQ(updates[73].value, 73);
  if (p.operation == Operation::Read) {
    // The partial image stays on disk and ends on a track boundary, 100 * 9216 = 921600 bytes.
    EXPECT_EQ(support::ReadFileBytes(Path("disk.img")), Slice(image, 0, 100 * kTrack));
  } else {
    const Bytes disk = drives.MediumBytes('A', kDos144);
    ASSERT_EQ(disk.size(), image.size());
    if (p.operation == Operation::Write) {
      EXPECT_EQ(Slice(disk, 0, 100 * kTrack), Slice(image, 0, 100 * kTrack));
    }
    // The first track after the stop must not hold the pattern.
    EXPECT_NE(Slice(disk, 100 * kTrack, kTrack), Slice(image, 100 * kTrack, kTrack));
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, TransferStopTest,
                         ::testing::Values(StopCase{"Read", Operation::Read, true},
                                           StopCase{"Write", Operation::Write, true},
                                           StopCase{"Format", Operation::Format, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransferTest, AccessMessageCancelEndsCancelledAndOkTriesAgainFromTheFirstTrack) {
  const Bytes image = InsertPattern();
  support::RecordingIo io;
  platform::ScopedIo scoped(io);
  const TransferJob job = Job(Operation::Read);
  // An earlier image that cannot be opened for writing.
  const Bytes earlier(100, 0x42);
  support::WriteFileBytes(job.fileName, earlier);
  io.refuseName = job.fileName;
  // Two refusals: the first is answered OK, which starts a second attempt, and the second is
  // answered Cancel. That gives 2 attempts and, with the closing message, 3 messages.
  io.refuseCount = 2;
  ui.QueueAnswer(Answer::Ok);
  ui.QueueAnswer(Answer::Cancel);

  const TransferResult cancelled = RunTransfer(job);
  EXPECT_EQ(cancelled.outcome, TransferOutcome::Cancelled);
  EXPECT_EQ(cancelled.attempts, 2);
  // A refused open must not shorten or replace the image that was already there.
  EXPECT_EQ(support::ReadFileBytes(job.fileName), earlier);
  const auto messages = ui.Messages();
  ASSERT_EQ(messages.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(messages[i].caption, "Access Error");
    EXPECT_EQ(messages[i].text, "Floppy Disk Drive A:\nFile: " + job.fileName +
                                    "\n\nThe file could not be accessed.\n\nClick 'OK' to retry.");
    EXPECT_EQ(messages[i].buttons, ui::Buttons::OkCancel);
    EXPECT_EQ(messages[i].icon, ui::Icon::Error);
    EXPECT_TRUE(messages[i].centre);
    EXPECT_EQ(messages[i].parent, job.parent);
  }
  ExpectFinal("Sectorix Wizard", "The operation was cancelled.");
  EXPECT_TRUE(LastMessage().centre);
  // The file was refused before any track was moved, so no progress window was opened.
  EXPECT_TRUE(Of(CallKind::ProgressOpen).empty());

  // Refused once: OK opens a new session and reads the whole disk.
  ui.ClearCalls();
  io.refuseCount = 1;
  ui.QueueAnswer(Answer::Ok);
  const TransferResult retried = RunTransfer(job);
  EXPECT_EQ(retried.outcome, TransferOutcome::Succeeded);
  EXPECT_EQ(retried.attempts, 2);
  // The first bar value is 0, so the new attempt starts at the beginning of the disk.
  EXPECT_EQ(Of(CallKind::ProgressUpdate).front().value, 0);
  EXPECT_EQ(support::ReadFileBytes(job.fileName), image);
  ExpectFinal("Sectorix Wizard", "Reading completed successfully.");
}

TEST_F(TransferTest, MediaQuestionForAnEmptyDrive) {
  drives.Eject('A');
  ui.QueueAnswer(Answer::Ok);
  ui.QueueAnswer(Answer::Cancel);
  const TransferResult r = RunTransfer(Job(Operation::Read));
  EXPECT_EQ(r.outcome, TransferOutcome::Cancelled);
  EXPECT_EQ(r.attempts, 2);
  const auto messages = ui.Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].caption, "Floppy Disk Drive A: Error");
  EXPECT_EQ(messages[0].text, MediaQuestionText());
  // The line above compares the text with its own source, so this pins a piece of the actual
  // wording, bullet and blank line included.
  EXPECT_NE(messages[0].text.find("\n\n\u2022 Make sure anti-virus programs"), std::string::npos);
  EXPECT_EQ(messages[0].buttons, ui::Buttons::OkCancel);
  EXPECT_EQ(messages[0].icon, ui::Icon::Error);
  EXPECT_TRUE(messages[0].centre);
  EXPECT_EQ(messages[0].parent, Job(Operation::Read).parent);
  ExpectFinal("Sectorix Wizard", "The operation was cancelled.");
  // A read that found no disk must not leave an empty image behind.
  EXPECT_FALSE(std::filesystem::exists(Path("disk.img")));
  EXPECT_EQ(ui.BusyDepth(), 0);
}

// Passes the drive's geometry on with one field cleared.
class HollowGeometryIo final : public support::ForwardingIo {
 public:
  // Has to be set before the first geometry request, since writing through a null member pointer
  // is undefined. Its type limits it to the DWORD fields, which leaves out the cylinder count.
  DWORD DISK_GEOMETRY::*cleared = nullptr;

  BOOL DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out,
                       DWORD outSize, DWORD* returned) override {
    // The real request goes first and its reply is then altered, so the caller sees a successful
    // call with a zero in one field.
    const BOOL ok = inner_.DeviceIoControl(h, code, in, inSize, out, outSize, returned);
    // The size test keeps the write inside the caller's buffer.
    if (ok && code == IOCTL_DISK_GET_DRIVE_GEOMETRY && outSize >= sizeof(DISK_GEOMETRY))
      static_cast<DISK_GEOMETRY*>(out)->*cleared = 0;
    return ok;
  }
};

TEST_F(TransferTest, ADiskWhoseTracksHoldNoBytesGetsTheMediaQuestion) {
  struct Case {
    const char* name;
    Operation operation;
    DWORD DISK_GEOMETRY::*cleared;
  };
  const Case cases[] = {
      {"read, no sectors", Operation::Read, &DISK_GEOMETRY::SectorsPerTrack},
      {"read, no sector bytes", Operation::Read, &DISK_GEOMETRY::BytesPerSector},
      {"write, no sectors", Operation::Write, &DISK_GEOMETRY::SectorsPerTrack},
      {"write, no sector bytes", Operation::Write, &DISK_GEOMETRY::BytesPerSector},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InsertPattern();
    // Exactly 160 full tracks, so the size of the file gives the write no reason to stop.
    support::WriteFileBytes(Path("in.img"), Bytes(kTrack * 160, 0x5A));
    HollowGeometryIo io;
    io.cleared = c.cleared;
    // Made anew in each pass and gone at its end, before io, so the next disk is put in without
    // the altered geometry.
    platform::ScopedIo scoped(io);
    TransferJob job =
        Job(c.operation, kDos144, 0, c.operation == Operation::Write ? "in.img" : "out.img");
    // With skipping on, unreadable sectors do not end a read, so the empty track itself has to be
    // noticed.
    job.skipBadSectors = true;
    ui.QueueAnswer(Answer::Cancel);

    const TransferResult r = RunTransfer(job);
    EXPECT_EQ(r.outcome, TransferOutcome::Cancelled);
    EXPECT_EQ(r.attempts, 1);
    const auto messages = ui.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().text, MediaQuestionText());
    EXPECT_FALSE(std::filesystem::exists(Path("out.img")));
    // The check on messages.front() needs this, or later cases would look at the first case's
    // question.
    ui.ClearCalls();
  }
}

TEST_F(TransferTest, ReadThatStoredUnreadableSectorsGoesToTheEndAndWarnsWithTheirCount) {
  const Bytes image = InsertPattern();
  drives.AddBadSector('A', 3, 0, 5);
  // The second fault is on the last sector of its track, and of another kind; both kinds count
  // towards the same total.
  drives.AddBadSector('A', 70, 1, 18, emulator::SectorFault::Missing);
  TransferJob job = Job(Operation::Read);
  job.skipBadSectors = true;
  job.markBadSectors = true;

  const TransferResult r = RunTransfer(job);
  EXPECT_EQ(r.outcome, TransferOutcome::CompletedWithWarnings);
  EXPECT_EQ(r.unreadableSectors, 2u);
  EXPECT_EQ(r.tracksDone, 160u);
  ExpectFinal("Reading Completed with Warnings",
              "2 sectors could not be read. The image holds 0xFF bytes in their place.\n\n"
              "Apart from this, the operation completed OK.");
  EXPECT_EQ(LastMessage().icon, ui::Icon::Exclamation);

  Bytes expected = image;
  // Sector numbers start at 1, so sector 5 lies 4 sectors into its track. The two places are 6 *
  // 9216 + 2048 = 57344 and 141 * 9216 + 8704 = 1308160.
  for (std::size_t at : {(3u * 2 + 0) * kTrack + 4 * 512u, (70u * 2 + 1) * kTrack + 17 * 512u})
    std::memset(expected.data() + at, 0xFF, 512);
  EXPECT_EQ(support::ReadFileBytes(job.fileName), expected);
}

TEST_F(TransferTest, ReadWithoutSkippingFailsAtTheBadTrack) {
  const Bytes image = InsertPattern();
  // Cylinder 3, head 0 is disk track 6, so tracks 0 to 5 are complete when the read fails.
  drives.AddBadSector('A', 3, 0, 5);
  const TransferResult r = RunTransfer(Job(Operation::Read));
  EXPECT_EQ(r.outcome, TransferOutcome::Failed);
  ExpectFinal("Reading Failed",
              "Failed to read from the disk.\n\nThe image holds 6 of 160 tracks."
              "\n\nThe operation was abandoned.");
  // The file ends after the last complete track; nothing of the bad one is kept, not even its good
  // sectors.
  EXPECT_EQ(support::ReadFileBytes(Path("disk.img")), Slice(image, 0, 6 * kTrack));
}

TEST(TransferUnreadableTextTest, SaysHowManyAndWhatTheImageHolds) {
  // The flag tells whether bad sectors were marked: if so, 0xFF replaces them, otherwise whatever
  // the drive returned stays. A count of 1 also changes "their" to "its".
  EXPECT_EQ(UnreadableSectorsText(1, true),
            "1 sector could not be read. The image holds 0xFF bytes in its place.");
  EXPECT_EQ(UnreadableSectorsText(3, false),
            "3 sectors could not be read. The image holds what the drive returned for them, and "
            "0xFF bytes where it returned nothing.");
}

TEST(TransferWordsTest, FunctionsAndOthers) {
  // Number 3 has words of its own; numbers outside the known range, here 4 and -1, fall back to
  // those for reading.
  const std::vector<std::pair<int, std::pair<std::string, std::string>>> table = {
      {0, {"read", "Reading"}},   {1, {"write", "Writing"}}, {2, {"format", "Formatting"}},
      {3, {"test", "Testing"}},   {4, {"read", "Reading"}},  {-1, {"read", "Reading"}}};
  for (const auto& [number, words] : table) {
    const auto operation = static_cast<Operation>(number);
    EXPECT_EQ(OperationWord(operation), words.first) << number;
    EXPECT_EQ(ProgressiveWord(operation), words.second) << number;
  }
}

// ---- Round trip disk -> file -> disk for every layout type -----------------

struct LayoutCase {
  int type;
  int group;
  std::size_t index;
  // The size differs from the disk's where a layout leaves bytes out, so it shows whether the file
  // really has the shape of its type.
  std::size_t fileSize;  // of a 1.44 MB disk
  // Disk track held by file track n (types that reorder), else none.
  std::function<std::uint32_t(std::uint32_t)> order;
};

// Bytes of sector s of disk track t that the layout keeps in the file.
std::uint32_t Kept(int type, std::uint32_t t, std::uint32_t s) {
  // Sectors count from 0 here, so 17 is the eighteenth and last. Where part of a sector is kept,
  // it is the part at its start.
  const std::uint32_t bps = 512, last = 17;
  switch (type) {
    case 2: return t % 2 == 0 ? bps : 0;
    case 3: return t % 2 == 1 ? bps : 0;
    // Tracks 0, 2 and 4 are head 0 of the first three cylinders. Half of every sector there is
    // dropped, 3 * 18 * 256 = 13824 bytes in all.
    case 6: return (t == 0 || t == 2 || t == 4) ? bps / 2 : bps;
    case 7:
    case 13: return t == 0 ? bps / 2 : bps;
    case 8:
    // Both types keep 10 of the 18 sectors on the first two tracks, but only type 8 has a shorter
    // file, by 2 * 8 * 512 = 8192 bytes. The file of type 9 has the full disk size.
    case 9: return (t <= 1 && s >= 10) ? 0 : bps;
    case 10: return (t == 0 && s >= 10) ? 0 : bps;
    case 11: return (t == 0 && s == last) ? bps / 2 : bps;
    // The last sector of the disk loses a quarter and keeps 384 bytes, which makes the file 128
    // bytes shorter.
    case 12: return (t == 159 && s == last) ? bps - bps / 4 : bps;
    case 14: return t <= 1 ? 0 : bps;
    default: return bps;
  }
}

class TransferLayoutRoundTripTest : public TransferTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(TransferLayoutRoundTripTest, DiskToFileToDiskKeepsWhatTheLayoutHolds) {
  const LayoutCase& p = GetParam();
  const LayoutChoice layout(p.group, p.index);
  // Guards the table below: if the catalog's order changes, a case stops here instead of testing
  // another layout.
  ASSERT_EQ(layout.Type(), p.type);
  const Bytes image = InsertPattern(kDos144, 11);

  const TransferResult read = RunTransfer(Job(Operation::Read, kDos144, layout));
  ASSERT_EQ(read.outcome, TransferOutcome::Succeeded) << LastMessage().text;
  const Bytes file = support::ReadFileBytes(Path("disk.img"));
  EXPECT_EQ(file.size(), p.fileSize);
  if (p.order) {
    // The loop runs over the file's tracks, so a one-head layout is checked for 80 of them.
    for (std::uint32_t n = 0; n * kTrack < file.size(); ++n)
      ASSERT_EQ(Slice(file, n * kTrack, kTrack), Slice(image, p.order(n) * kTrack, kTrack)) << n;
  }

  // A newly formatted disk carries nothing of the pattern, so pattern bytes found later can only
  // have come from the file.
  drives.InsertFormatted('A', kDos144);
  const Bytes blank = drives.MediumBytes('A');
  const TransferResult write = RunTransfer(Job(Operation::Write, kDos144, layout));
  // Success without a warning means that the file the read produced is neither too long nor too
  // short for the same layout.
  EXPECT_EQ(write.outcome, TransferOutcome::Succeeded) << LastMessage().text;

  const Bytes disk = drives.MediumBytes('A');
  ASSERT_EQ(disk.size(), image.size());
  for (std::uint32_t t = 0; t < 160; ++t) {
    for (std::uint32_t s = 0; s < 18; ++s) {
      const std::size_t at = t * kTrack + s * 512;
      const std::uint32_t kept = Kept(p.type, t, s);
      // Where nothing is kept, both slices are empty and this passes. For types 8, 9, 10 and 14
      // the test therefore leaves open what such sectors hold after the write.
      ASSERT_EQ(Slice(disk, at, kept), Slice(image, at, kept)) << "track " << t << " sector " << s;
      // Tracks a one-head layout does not hold are left as they were.
      if ((p.type == 2 || p.type == 3) && kept == 0) {
        ASSERT_EQ(Slice(disk, at, 512), Slice(blank, at, 512)) << t;
      }
    }
  }
}

// 160 tracks of 9216 bytes.
constexpr std::size_t kDisk = 1474560;

// Type 1 swaps the heads, so file track 0 is disk track 1. Types 4 and 5 store head 0 first; head
// 1 then follows upwards in type 4 (80 holds 1) and backwards in type 5 (80 holds 159, 159 holds
// 1). From type 6 on the order is an empty function, which tests as false and skips the track
// comparison.
INSTANTIATE_TEST_SUITE_P(
    EveryType, TransferLayoutRoundTripTest,
    ::testing::Values(
        LayoutCase{0, 0, 0, kDisk, [](std::uint32_t n) { return n; }},
        LayoutCase{1, 0, 3, kDisk, [](std::uint32_t n) { return n ^ 1; }},
        LayoutCase{2, 0, 20, kDisk / 2, [](std::uint32_t n) { return 2 * n; }},
        LayoutCase{3, 0, 21, kDisk / 2, [](std::uint32_t n) { return 2 * n + 1; }},
        LayoutCase{4, 0, 22, kDisk, [](std::uint32_t n) { return n < 80 ? 2 * n : 2 * (n - 80) + 1; }},
        LayoutCase{5, 0, 23, kDisk, [](std::uint32_t n) { return n < 80 ? 2 * n : 319 - 2 * n; }},
        LayoutCase{6, 7, 0, kDisk - 3 * kTrack / 2, {}},
        LayoutCase{7, 8, 0, kDisk - kTrack / 2, {}},
        LayoutCase{8, 9, 0, kDisk - 2 * 8 * 512, {}},
        LayoutCase{9, 9, 1, kDisk, {}},
        LayoutCase{10, 10, 0, kDisk - 8 * 512, {}},
        LayoutCase{11, 11, 0, kDisk - 256, {}},
        LayoutCase{12, 12, 0, kDisk - 128, {}},
        LayoutCase{13, 13, 0, kDisk - kTrack / 2, {}},
        LayoutCase{14, 14, 0, kDisk - 2 * kTrack, {}}),
    [](const auto& info) { return "Type" + std::to_string(info.param.type); });

}  // namespace
}  // namespace sx::formats
