// The transfer engine: reads the disk in a drive into an image file, writes an
// image file onto the disk, or formats the disk, one track at a time under a
// progress window the user can stop, and ends with one final message.
//
// The engine knows nothing of the wizard: the caller fills a TransferJob from
// its selection and its own title and gets the outcome back as a TransferResult as well as in
// the final message box.
#pragma once

#include <cstdint>
#include <string>

#include "driver/session.h"
#include "formats/operation.h"
#include "formats/layouts.h"
#include "platform/device_path.h"
#include "platform/win32_types.h"
#include "ui/ui.h"

namespace sx::formats {

class TransferTexts;

struct TransferJob {
  // Read the disk into the file, write the file onto the disk, or format.
  Operation operation = Operation::Read;
  std::string driveName = "A:";
  std::string devicePath = platform::DevicePath('A');
  // The selected format: its identifier is geometry.MediaType; formatting
  // lays down this geometry.
  DISK_GEOMETRY geometry{};
  std::uint32_t nameIndex = 0;
  LayoutChoice layout;
  std::string fileName;
  bool skipBadSectors = false;
  bool markBadSectors = false;
  bool slowStepRate = false;
  // Tracks moved at the drive's pace (driver/track_pace.h), as the command
  // line does; the wizard moves each in one request from its first sector.
  bool drivePaced = false;
  // The window the questions belong to (the wizard).
  ui::Parent parent;
  // The caption of the final box when the work succeeded or was cancelled:
  // the calling program's title.
  std::string caption;
  // The calling program's name for itself when it begins extended access.
  std::uint32_t clientTag = 0;
  // Nobody answers the questions (a script): a question declined ends the
  // work as failed, with the question's reason, rather than as cancelled.
  bool unattended = false;
  // How the questions and the progress line are worded; null: as the wizard
  // words them.
  const TransferTexts* texts = nullptr;

  std::uint32_t FormatId() const { return geometry.MediaType; }
  bool Formatting() const { return operation == Operation::Format; }
  bool Writing() const { return operation == Operation::Write; }
};

enum class TransferOutcome {
  Succeeded,
  CompletedWithWarnings,
  Failed,
  Cancelled,
};

struct TransferResult {
  TransferOutcome outcome = TransferOutcome::Cancelled;
  // The go-on flag of the last attempt.
  bool goOn = false;
  int attempts = 0;
  // Of the last attempt that reached the track loop (or failed preparing).
  driver::SessionStatus status = driver::SessionStatus::Ok;
  std::string statusText;
  std::uint32_t tracks = 0;      // g
  std::uint32_t tracksDone = 0;
  std::uint32_t unreadableSectors = 0;
  bool stoppedByUser = false;
  ui::MessageBox finalMessage;
};

// Where the work stands before the next track is moved.
struct TransferPoint {
  std::uint32_t tracksDone = 0;
  std::uint32_t tracks = 0;  // g
  std::uint32_t bytesPerTrack = 0;
  // Of the next track.
  std::uint32_t cylinder = 0;
  std::uint32_t head = 0;
};

// The words of the engine that depend on the front end: a question's text
// tells what to press or answer, the progress line what the front end can
// show beside its bar. The defaults are the wizard's.
class TransferTexts {
 public:
  virtual ~TransferTexts() = default;
  // Asked when the disk in the drive cannot be read at all; OK tries again.
  virtual std::string MediaQuestion(const TransferJob& job) const;
  // Asked when the drive or the file cannot be opened; OK tries again.
  virtual std::string AccessQuestion(const TransferJob& job, const std::string& statusText) const;
  virtual std::string ProgressLine(const TransferJob& job, const TransferPoint& point) const;
};

// Runs the job through ui::Current() and returns how it ended.
TransferResult RunTransfer(const TransferJob& job);

// The progress window's message line after `tracksDone` of `g` tracks, for
// a session moving `bytesPerTrack` bytes a track.
std::string ProgressText(const TransferJob& job, std::uint32_t tracksDone,
                         std::uint32_t bytesPerTrack, std::uint32_t g);
std::string ProgressText(const TransferJob& job, const driver::DriveSession& session,
                         std::uint32_t g);

// Texts the engine shows, for callers and tests that compare against them.
inline constexpr const char* kStopQuestion = "Are you sure you want to stop?";
inline constexpr const char* kCancelledText = "The operation was cancelled.";
inline constexpr const char* kAbandonedTail = "\n\nThe operation was abandoned.";
inline constexpr const char* kWarningTail = "\n\nApart from this, the operation completed OK.";
inline constexpr const char* kProgressStartMessage = "Just a small description";

// What the media question says is wrong, before it says what to do.
std::string MediaProblemText();
std::string MediaQuestionText();

// The rest of the final messages, for the failures and stops that leave
// something behind.
inline constexpr const char* kMediaUnreadableText = "The media in the drive cannot be read.";
inline constexpr const char* kNothingWrittenText = "Nothing was written to the file.";
inline constexpr const char* kReleaseFailedWritingText =
    "The drive reported a failure when it was released: the disk may not hold what was written.";
inline constexpr const char* kReleaseFailedFormattingText =
    "The drive reported a failure when it was released: the disk may not hold what was "
    "formatted.";
// The system's text for `error`.
std::string SystemErrorText(std::uint32_t error);
// Why a disk could not be read when its geometry query failed with `geometryError`.
std::string MediaFailureText(std::uint32_t geometryError);
// "The image holds 12 of 80 tracks."; with none, that nothing was written.
std::string PartialImageText(std::uint32_t tracks, std::uint32_t g);
// Where a partial image went when a file of its name was there already.
std::string KeptAsideText(const std::string& partial, const std::string& existing);
// "12 of 80 tracks of the disk had been written."
std::string ChangedTracksText(std::uint32_t tracks, std::uint32_t g, bool formatting);
// "Are you sure you want to stop?" (Yes and No, No the default) for the
// work in a progress window titled `caption`; true when the user says Yes.
bool ConfirmStop(const std::string& caption, ui::Parent parent);
// What the warning says about sectors that could not be read.
std::string UnreadableSectorsText(std::uint32_t sectors, bool marked);

}  // namespace sx::formats
