/*
 * RunTransfer repeats RunAttempt while the user answers a media or access question with OK, and
 * every pass opens a new session. An attempt checks the disk, prepares the drive and file, moves
 * tracks until the session's own counter reaches g, closes the session and copies its results into
 * an Attempt. From the last Attempt alone RunTransfer then picks the outcome and words the final
 * box. The public text functions supply the sentences, and a job can replace the two questions and
 * the progress line through its TransferTexts.
 */
#include "formats/transfer.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "driver/client.h"
#include "formats/catalog.h"
#include "platform/device_io.h"

namespace sx::formats {
namespace {

using driver::DriveSession;
using driver::SessionStatus;

std::string OperationTitle(const TransferJob& job) {
  return std::string(ProgressiveWord(job.operation)) + " Floppy Disk " + job.driveName;
}

// The longest 64-bit number has 20 digits, so with the space, brackets, percent sign and
// terminator the text takes 25 of the 32 bytes.
std::string TitleWithPercent(const TransferJob& job, std::uint64_t percent) {
  char number[32];
  std::snprintf(number, sizeof number, " (%llu%%)", static_cast<unsigned long long>(percent));
  return OperationTitle(job) + number;
}

// Widening before the multiplication keeps done * 100 from overflowing, and the division rounds
// down: 45 of 160 tracks gives 28. With no tracks at all the work counts as finished, which also
// avoids dividing by zero.
std::uint64_t Percent(std::uint32_t done, std::uint32_t g) {
  if (g == 0) return 100;
  return std::uint64_t{done} * 100 / g;
}

// The caller's object is used by reference, so it must outlive the run. The shared default serves
// every job whose texts pointer is null.
const TransferTexts& Texts(const TransferJob& job) {
  static const TransferTexts wizard;
  return job.texts ? *job.texts : wizard;
}

ui::Answer AskMediaQuestion(const TransferJob& job) {
  ui::MessageBox box;
  box.caption = "Floppy Disk Drive " + job.driveName + " Error";
  box.text = Texts(job).MediaQuestion(job);
  box.buttons = ui::Buttons::OkCancel;
  box.icon = ui::Icon::Error;
  box.centre = true;
  box.parent = job.parent;
  return ui::Current().ShowMessage(box);
}

ui::Answer AskAccessMessage(const TransferJob& job, const std::string& statusText) {
  ui::MessageBox box;
  box.caption = "Access Error";
  box.text = Texts(job).AccessQuestion(job, statusText);
  box.buttons = ui::Buttons::OkCancel;
  box.icon = ui::Icon::Error;
  box.centre = true;
  box.parent = job.parent;
  return ui::Current().ShowMessage(box);
}

// The next track to move: formatting counts cylinders and heads in turn,
// a layout may take the disk's tracks in another order.
TransferPoint PointOf(const TransferJob& job, const DriveSession& session, std::uint32_t g) {
  TransferPoint p;
  p.tracksDone = session.TracksDone();
  p.tracks = g;
  p.bytesPerTrack = session.BytesPerTrack();
  // Only a transfer goes through the layout's order. Its heads come from the session's geometry,
  // while formatting uses the geometry the job is about to lay down.
  const std::uint32_t track = job.Formatting()
                                  ? p.tracksDone
                                  : DiskTrackFor(job.layout.Type(), p.tracksDone, session.Tracks());
  const std::uint32_t heads = job.Formatting() ? job.geometry.TracksPerCylinder
                                               : session.Geometry().TracksPerCylinder;
  // With 2 heads, track 5 is cylinder 2, head 1. Without a head count the track number stands as
  // the cylinder, so nothing is divided by zero.
  p.cylinder = heads ? track / heads : track;
  p.head = heads ? track % heads : 0;
  return p;
}

// What one attempt left behind.
struct Attempt {
  // RunTransfer starts another attempt only when goOn and retry are both set. Just the two
  // questions set retry; the track loop leaves it false, so work that reached the loop is not
  // repeated.
  bool goOn = false;
  bool retry = false;
  bool failure = false;
  bool warning = false;
  bool stopped = false;
  SessionStatus status = SessionStatus::Ok;
  std::string statusText;
  std::uint32_t g = 0;
  std::uint32_t done = 0;
  std::uint32_t unreadable = 0;
  // The attempt reached the track loop.
  bool moved = false;
  // Ended at the media question or the access message, declined.
  bool declined = false;
  // Filled in only when the media question was asked. RunTransfer needs it when the session's
  // status is still Ok and so has no reason to give.
  std::uint32_t geometryError = ERROR_SUCCESS;
  std::uint32_t diskError = ERROR_SUCCESS;
  bool releaseFailed = false;
  std::uint32_t imageTracks = 0;  // reading: what the image in place holds
  std::string keptAside;          // reading: where it is when not at its name
};

Attempt RunAttempt(const TransferJob& job) {
  Attempt a;
  auto& ui = ui::Current();
  const std::uint32_t id = job.FormatId();
  const bool custom = id == CustomFormat;
  const LayoutType type = job.layout.Type();

  driver::SessionOptions options;
  options.extendedAccessTag = job.clientTag;
  // Deduction is allowed only for the custom format with name index 0. A custom job never passes
  // on its format identifier; any other job does.
  options.allowDeduction = custom && job.nameIndex == 0;
  options.customMode = custom;
  if (!custom) options.formatId = id;
  options.slowStepRate = job.slowStepRate;
  options.drivePaced = job.drivePaced;
  options.image = &ImageLayoutTracks();
  auto session = driver::OpenSession(job.devicePath, options);

  // Formatting takes its geometry from the job and skips the query below, so it does not depend on
  // what the disk holds now.
  if (job.Formatting()) session->SetGeometry(job.geometry);

  ui.BeginBusy();
  if (!job.Formatting()) {
    // Tracks without bytes would "move" nothing and end as a success.
    if (!session->QueryGeometry() || session->Tracks() == 0 || session->BytesPerTrack() == 0) {
      // The busy state ends before the question appears; the path that goes on ends it separately,
      // so each BeginBusy has its one EndBusy.
      ui.EndBusy();
      a.goOn = a.retry = AskMediaQuestion(job) == ui::Answer::Ok;
      a.declined = !a.goOn;
      a.geometryError = session->GeometryError();
      a.status = session->Status();
      a.statusText = session->StatusText();
      return a;
    }
  }
  ui.EndBusy();

  const bool prepared = job.Formatting() ? session->OpenForFormat(id)
                                         : session->PrepareTransfer(job.fileName, job.Writing());
  if (!prepared) {
    // The status is taken before asking because the question quotes its text. If the user
    // declines, moved is still false and g is 0, so the final message has no track count to give.
    a.status = session->Status();
    a.statusText = session->StatusText();
    a.goOn = a.retry = AskAccessMessage(job, a.statusText) == ui::Answer::Ok;
    a.declined = !a.goOn;
    return a;
  }
  a.moved = true;

  // For a read or write this counts the tracks of the file, which the layout derives from the
  // disk's count; for a format it counts those of the geometry to lay down.
  const std::uint32_t g =
      job.Formatting() ? TrackCount(job.geometry) : FileTrackCount(type, session->Tracks());
  a.g = g;

  ui::ProgressOptions window;
  window.title = OperationTitle(job);
  window.message = kProgressStartMessage;
  window.maximum = static_cast<int>(g);
  window.canStop = true;
  window.appModal = true;
  window.showTimes = true;
  window.programIcon = true;
  window.parent = ui::Parent::None();
  auto progress = ui.OpenProgress(window);

  const std::uint32_t heads = job.geometry.TracksPerCylinder;
  a.goOn = true;
  // Progress is measured by the session's counter, so each successful call below has to advance
  // it. With g at 0 the loop is skipped and goOn stays true.
  while (session->TracksDone() < g) {
    const std::uint32_t done = session->TracksDone();
    progress->SetTitle(TitleWithPercent(job, Percent(done, g)));
    progress->ProcessEvents();
    const bool carryOn =
        progress->Update(static_cast<int>(done), Texts(job).ProgressLine(job, PointOf(job, *session, g)));
    // A stop takes effect between tracks, not within one. Nothing has been moved yet in this pass,
    // so after a No the same track is simply moved next.
    if (!carryOn || progress->StopPressed()) {
      if (ConfirmStop(OperationTitle(job), job.parent)) {
        a.goOn = false;
        a.stopped = true;
        break;
      }
      a.goOn = true;
      progress->Resume();
    }

    if (job.Formatting()) {
      // g is 0 without heads, so the loop never gets here then; the guard
      // only keeps the division visibly safe.
      const std::uint32_t cylinder = heads ? done / heads : done;
      const std::uint32_t head = heads ? done % heads : 0;
      a.goOn = session->FormatTrack(id, cylinder, head);
      if (!a.goOn) break;
    } else {
      // Such a layout needs a seek before each track, because the next track of the file need not
      // be the next one on the disk. The target is worked out from the number of tracks done.
      if (LayoutRepositions(type)) session->SeekTrack(DiskTrackFor(type, done, session->Tracks()));
      const bool moved = job.Writing()
                             ? session->WriteTrackFromFile(type)
                             : session->ReadTrackToFile(type, job.skipBadSectors,
                                                        job.markBadSectors);
      if (!moved) {
        // Running out of data ends the loop but keeps goOn true, so the work still counts as
        // having reached its end. If that happens after 150 of 160 tracks, the title closes at 93%
        // and the status decides whether a warning follows. Any other failed move clears goOn.
        if (!session->EndOfData()) a.goOn = false;
        break;
      }
    }
  }

  // A read that got to the end (past what skip-bad stored, or to where the
  // disk's data ended) replaces an existing file; any other keeps it.
  session->SetImageComplete(a.goOn);
  // The close comes after SetImageComplete, which tells the session whether the image is whole.
  // The results below are read after it, so that a failed release is among them.
  session->CloseSession();
  a.done = session->TracksDone();
  progress->SetTitle(TitleWithPercent(job, Percent(a.done, g)));

  a.status = session->Status();
  a.statusText = session->StatusText();
  // Independent of goOn: RunTransfer tests failure first, so a failure status outweighs a loop
  // that ran to its end.
  a.failure = driver::IsFailure(a.status);
  a.diskError = session->DiskError();
  a.imageTracks = session->TracksInImage();
  if (session->ImageKeptAside()) a.keptAside = session->ImagePath();
  a.releaseFailed = session->ReleaseFailed();
  // A write the user stopped leaves file data behind; that is the stop, not
  // a warning about the file's size.
  a.warning = driver::IsWarning(a.status) && !a.stopped;
  if (!job.Formatting() && !job.Writing()) a.unreadable = session->UnreadableSectors();

  progress->Close();
  return a;
}

// How much of the disk or of the image an attempt that ended early changed.
std::string ProgressMade(const TransferJob& job, const Attempt& a) {
  // Writing and formatting report how many disk tracks were changed. Reading reports what the
  // image holds, counted by the session separately from the tracks done.
  if (job.Writing() || job.Formatting()) return ChangedTracksText(a.done, a.g, job.Formatting());
  std::string text = PartialImageText(a.imageTracks, a.g);
  if (!a.keptAside.empty()) text += " " + KeptAsideText(a.keptAside, job.fileName);
  return text;
}

// What the user must know beyond the status text of a failed attempt: why
// a write did not take, and how far the work got.
std::string FailureDetails(const TransferJob& job, const Attempt& a) {
  std::string details;
  if (a.diskError == ERROR_WRITE_PROTECT) details += "\n\n" + SystemErrorText(a.diskError);
  // The track count is left out here, since it would follow a sentence saying that the disk may
  // not hold those tracks.
  if (a.releaseFailed) {
    details += "\n\n";
    details += job.Formatting() ? kReleaseFailedFormattingText : kReleaseFailedWritingText;
    return details;
  }
  if (!a.moved) return details;
  return details + "\n\n" + ProgressMade(job, a);
}

}  // namespace

// SystemErrorString takes no argument, so the code is handed over as the last error. Whatever last
// error was set before the call is lost.
std::string SystemErrorText(std::uint32_t error) {
  platform::Io().SetLastError(error);
  return driver::SystemErrorString();
}

// Only ERROR_NOT_READY has its own text; every other value, ERROR_SUCCESS included, gives the
// general one.
std::string MediaFailureText(std::uint32_t geometryError) {
  return geometryError == ERROR_NOT_READY ? driver::kNotReadyText : kMediaUnreadableText;
}

std::string PartialImageText(std::uint32_t tracks, std::uint32_t g) {
  if (tracks == 0) return kNothingWrittenText;
  return "The image holds " + std::to_string(tracks) + " of " + std::to_string(g) + " tracks.";
}

std::string KeptAsideText(const std::string& partial, const std::string& existing) {
  return "It was kept as " + partial + ", and " + existing + " was left as it was.";
}

std::string ChangedTracksText(std::uint32_t tracks, std::uint32_t g, bool formatting) {
  const std::string verb = formatting ? "formatted." : "written.";
  if (tracks == 0) return "No track of the disk had been " + verb;
  return std::to_string(tracks) + " of " + std::to_string(g) + " tracks of the disk had been " +
         verb;
}

std::string MediaProblemText() {
  return "The media in the drive cannot be read.\n\n"
         "• Make sure anti-virus programs have removable media scanning turned off.\n"
         "• Make sure you have closed all files on the floppy drive.\n"
         "• Make sure no other program is using the floppy drive.\n"
         "• Your floppy drive heads may be out-of-alignment.\n"
         "• The media may be unreadable.";
}

std::string MediaQuestionText() {
  return MediaProblemText() +
         "\n\nClick 'OK' to retry.\n\n"
         "Try the Diagnostics (Test disk) if you cannot see anything wrong.";
}

// Any answer other than Yes means carry on, so work is stopped only by a deliberate choice.
bool ConfirmStop(const std::string& caption, ui::Parent parent) {
  ui::MessageBox box;
  box.caption = caption;
  box.text = kStopQuestion;
  box.buttons = ui::Buttons::YesNo;
  box.defaultButton = ui::Answer::No;
  box.icon = ui::Icon::Exclamation;
  box.centre = true;
  box.parent = parent;
  return ui::Current().ShowMessage(box) == ui::Answer::Yes;
}

// One sector with marked set gives "1 sector could not be read. The image holds 0xFF bytes in its
// place." RunTransfer calls this only for counts above zero.
std::string UnreadableSectorsText(std::uint32_t sectors, bool marked) {
  std::string text = std::to_string(sectors) +
                     (sectors == 1 ? " sector could not be read." : " sectors could not be read.");
  if (marked) {
    text += sectors == 1 ? " The image holds 0xFF bytes in its place."
                         : " The image holds 0xFF bytes in their place.";
  } else {
    text += sectors == 1
                ? " The image holds what the drive returned for it, and 0xFF bytes where it "
                  "returned nothing."
                : " The image holds what the drive returned for them, and 0xFF bytes where it "
                  "returned nothing.";
  }
  return text;
}

std::string ProgressText(const TransferJob& job, std::uint32_t tracksDone,
                         std::uint32_t bytesPerTrack, std::uint32_t g) {
  const std::string diskLine = "Disk Format: " + FormatDescriptionAt(job.geometry, job.nameIndex);
  if (job.Formatting()) return diskLine;
  // The line changes every 8 tracks and comes round every 24: tracks 0 to 7 show the disk format,
  // 8 to 15 the file format, 16 to 23 the amount copied. Formatting has returned already, as it
  // has no file to describe.
  switch ((tracksDone / 8) % 3) {
    case 0: return diskLine;
    case 1: return "File Format: " + job.layout.Text();
    default:
      // Both products are widened to 64 bits first. At 9216 bytes a track, 16 of 160 tracks is
      // 147456 of 1474560 bytes.
      return "Amount copied: " + SizeText(std::uint64_t{bytesPerTrack} * tracksDone) + " of " +
             SizeText(std::uint64_t{bytesPerTrack} * g);
  }
}

std::string TransferTexts::MediaQuestion(const TransferJob&) const { return MediaQuestionText(); }

std::string TransferTexts::AccessQuestion(const TransferJob& job,
                                          const std::string& statusText) const {
  return "Floppy Disk Drive " + job.driveName + "\nFile: " + job.fileName + "\n\n" + statusText +
         "\n\nClick 'OK' to retry.";
}

// The default wording leaves out the point's cylinder and head, which are there for front ends
// that show them.
std::string TransferTexts::ProgressLine(const TransferJob& job, const TransferPoint& point) const {
  return ProgressText(job, point.tracksDone, point.bytesPerTrack, point.tracks);
}

std::string ProgressText(const TransferJob& job, const driver::DriveSession& session,
                         std::uint32_t g) {
  return ProgressText(job, session.TracksDone(), session.BytesPerTrack(), g);
}

TransferResult RunTransfer(const TransferJob& job) {
  TransferResult result;
  Attempt a;
  // Each pass overwrites the Attempt, so only the last one shapes the result, while attempts
  // counts them all.
  do {
    a = RunAttempt(job);
    ++result.attempts;
  } while (a.goOn && a.retry);

  const driver::Client drive(job.devicePath);
  // Done once after the last attempt, whatever its outcome, and before the final box waits for the
  // user.
  drive.EndExtendedAccess();
  drive.ReleaseFormat();

  const std::string op = ProgressiveWord(job.operation);
  result.goOn = a.goOn;
  result.status = a.status;
  result.statusText = a.statusText;
  result.tracks = a.g;
  result.tracksDone = a.done;
  result.unreadableSectors = a.unreadable;
  result.stoppedByUser = a.stopped;

  ui::MessageBox& box = result.finalMessage;
  box.buttons = ui::Buttons::Ok;
  // The order of these tests decides the outcome. This one comes first because a declined question
  // would otherwise reach the failure or cancelled branch. With status Ok and ERROR_NOT_READY from
  // the geometry query, the box gives the not-ready text and then the abandoned tail.
  if (a.declined && job.unattended) {
    // Nobody declined: the question's reason is why the work failed.
    result.outcome = TransferOutcome::Failed;
    box.caption = op + " Failed";
    box.text = (a.status == SessionStatus::Ok ? MediaFailureText(a.geometryError) : a.statusText) +
               kAbandonedTail;
    box.icon = ui::Icon::Error;
  } else if (a.failure) {
    // A user who declines the access message also ends here when the status is a failure, so the
    // outcome is Failed rather than Cancelled.
    result.outcome = TransferOutcome::Failed;
    box.caption = op + " Failed";
    box.text = a.statusText + FailureDetails(job, a) + kAbandonedTail;
    box.icon = ui::Icon::Error;
  } else if (a.warning) {
    // A warning status is reported ahead of unreadable sectors; if both occurred, the box shows
    // the status text and the sector count is found only in the result.
    result.outcome = TransferOutcome::CompletedWithWarnings;
    box.caption = op + " Completed with Warnings";
    box.text = a.statusText + kWarningTail;
    box.icon = ui::Icon::Exclamation;
  } else if (a.goOn && a.unreadable > 0) {
    // The sectors were stored and the read went on to the end: the image is
    // complete apart from them, which the user has to know.
    result.outcome = TransferOutcome::CompletedWithWarnings;
    box.caption = op + " Completed with Warnings";
    box.text = UnreadableSectorsText(a.unreadable, job.markBadSectors) + kWarningTail;
    box.icon = ui::Icon::Exclamation;
  } else if (a.goOn) {
    result.outcome = TransferOutcome::Succeeded;
    box.caption = job.caption;
    box.text = op + " completed successfully.";
    box.icon = ui::Icon::Information;
    box.centre = true;
  } else {
    result.outcome = TransferOutcome::Cancelled;
    box.caption = job.caption;
    box.text = kCancelledText;
    // A stop during the loop adds how far the work got, such as "12 of 80 tracks of the disk had
    // been written." A declined question never reached the loop and adds nothing.
    if (a.moved) box.text += "\n\n" + ProgressMade(job, a);
    box.icon = ui::Icon::Error;
    box.centre = true;
  }
  ui::Current().ShowMessage(box);
  return result;
}

}  // namespace sx::formats
