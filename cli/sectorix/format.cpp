// sectorix format: lays a format down on the disk in a drive, after asking.
#include <memory>
#include <ostream>

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/access.h"
#include "cli/sectorix/command.h"
#include "cli/sectorix/console_texts.h"
#include "cli/sectorix/names.h"
#include "cli/sectorix/transfer.h"
#include "formats/catalog.h"

namespace sx::cli {
namespace {

// Formats the disk in a drive once the user has agreed. Run resolves the format and drive, asks
// the driver for the geometry, puts one or two questions through Confirm, and only then fills a
// TransferJob and runs it. Every check and question comes before RunTransfer, so an early return
// leaves the disk unformatted. The job points at a shared ConsoleTexts for its wording during the
// transfer.
struct Args {
  std::string drive;
  std::string format;
  bool slowStep = false;
};

// The wizard's warning, with what to answer and which command writes the
// filing system.
std::string ConfirmText(const std::string& driveName, std::uint32_t id) {
  return "This will physically format the disk in drive " + driveName + " as " + FormatLabel(id) +
         ".\nThis will NOT write the filing system to this disk, i.e. catalogues,\n"
         "FAT tables, boot sectors etc.\n\n"
         "After formatting, write a disk image of the correct format onto it\n"
         "('sectorix write " +
         driveName +
         " FILE') to use it with a filing system such as DOS,\n"
         "Acorn DFS/ADFS, Atari ST, CP/M, Amstrad DOS, or Spectrum MGT.\n\n"
         "WARNING: Formatting will erase ALL data on this disk.\n"
         "Answer ok to format it, or cancel to leave it as it is.";
}

// Any answer other than Ok counts as a refusal, so callers go on only after explicit consent.
bool Confirm(const std::string& caption, const std::string& text) {
  ui::MessageBox box;
  box.caption = caption;
  box.text = text;
  box.buttons = ui::Buttons::OkCancel;
  box.icon = ui::Icon::Exclamation;
  return ui::Current().ShowMessage(box) == ui::Answer::Ok;
}

int Run(Env& env, const Args& a) {
  std::string why;
  const auto format = ParseFormatArg(a.format, why);
  if (!format) return BadUsage(env, why);
  const std::string driveName = DriveName(a.drive);
  if (const auto code = NoDrive(env, driveName)) return *code;
  // The custom identifier has no fixed geometry to lay down, so it is turned away before the
  // driver is asked for one.
  if (format->id == formats::CustomFormat)
    return BadUsage(env, "the custom format is worked out from a disk and cannot be laid down");
  // The geometry comes from the drive, not the catalog; an empty result means this drive does not
  // offer the format.
  const auto g = DriveGeometry(DevicePath(driveName), format->id);
  if (!g) return FormatNotOffered(env, driveName, format->id);

  const char* kNotFormatted = "the disk was not formatted";
  if (!Confirm("Format " + driveName, ConfirmText(driveName, format->id)))
    return Fail(env, kNotFormatted);
  // Some formats carry a notice of their own, which must be accepted as well; refusing it ends the
  // command just as refusing the first question does.
  if (const auto* notice = formats::FormatNoticeFor(format->id)) {
    if (!Confirm(std::string(notice->title), std::string(notice->text)))
      return Fail(env, kNotFormatted);
  }

  // The job holds just a pointer to this object, so it has to outlive the run; being static and
  // without state, it can serve every call.
  static const ConsoleTexts texts;
  formats::TransferJob job;
  job.operation = formats::Operation::Format;
  job.clientTag = kClientTag;
  job.driveName = driveName;
  job.devicePath = DevicePath(driveName);
  job.geometry = *g;
  job.nameIndex = format->nameIndex;
  job.slowStepRate = a.slowStep;
  job.texts = &texts;
  job.unattended = env.unattended;
  // The layout is derived from the job's own geometry, so job.geometry must be assigned before
  // this line.
  job.layout = formats::LayoutChoice::ForFormat(&job.geometry, 0);
  return ExitCodeFor(formats::RunTransfer(job).outcome);
}

Runner Define(CLI::App& app, Setup& setup) {
  // Shared with the returned lambda, because parsing writes the fields after this function has
  // ended.
  auto args = std::make_shared<Args>();
  AddDriveArg(app, args->drive);
  app.add_option("--format", args->format, "the format to lay down: a name or identifier")
      ->required()
      ->check(FormatValue())
      ->type_name("FORMAT");
  AddSlowStepOption(app, args->slowStep);
  AddAnswerOptions(app, setup);
  return [args](Env& env) { return Run(env, *args); };
}

}  // namespace

const Command kFormatCommand{"format", "format the disk in a drive (after asking)",
                             "sectorix format A: --format dos-35-1440 --yes", false, Define};

}  // namespace sx::cli
