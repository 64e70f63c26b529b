// The engine's words as the console says them.
#include "cli/sectorix/console_texts.h"

#include "formats/catalog.h"

namespace sx::cli {

// Builds the strings a transfer shows at a terminal, two retry questions that both end in
// kRetryAnswer and one progress line, each computed from the job or point passed in and keeping no
// state.
std::string ConsoleTexts::MediaQuestion(const formats::TransferJob& job) const {
  return formats::MediaProblemText() + "\n\n" + kRetryAnswer +
         "\n\nIf you cannot see anything wrong, 'sectorix detect " + job.driveName +
         "' tells what the driver finds on the disk.";
}

std::string ConsoleTexts::AccessQuestion(const formats::TransferJob& job,
                                         const std::string& statusText) const {
  // A formatting job has no image file to name, so this part stays empty and the drive stands
  // alone.
  const std::string file = job.Formatting() ? std::string() : ", file " + job.fileName;
  return "Drive " + job.driveName + file + ":\n" + statusText + "\n\n" + kRetryAnswer;
}

std::string ConsoleTexts::ProgressLine(const formats::TransferJob&,
                                       const formats::TransferPoint& point) const {
  // The braces widen to 64 bits before multiplying: 9216 bytes per track times 160 tracks gives
  // 1474560.
  return "cyl " + std::to_string(point.cylinder) + " head " + std::to_string(point.head) + ", " +
         formats::SizeText(std::uint64_t{point.bytesPerTrack} * point.tracksDone) + "/" +
         formats::SizeText(std::uint64_t{point.bytesPerTrack} * point.tracks);
}

}  // namespace sx::cli
