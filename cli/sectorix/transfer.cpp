// Reading a disk into an image file and writing one back: the format named
// or found on the disk, the layout named or taken from the file's
// extension, then the engine with the console's words; an ImageDisk image
// by its name or --layout imd.
#include "cli/sectorix/transfer.h"

#include <filesystem>
#include <optional>
#include <ostream>

#include "archives/archives.h"
#include "cli/archives/disks.h"
#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/access.h"
#include "cli/sectorix/console_texts.h"
#include "cli/sectorix/image_files.h"
#include "cli/sectorix/names.h"
#include "formats/catalog.h"
#include "driver/client.h"
#include "formats/layouts.h"
#include "platform/device_io.h"
#include "platform/floppy_driver.h"
#include "kinds/image_kind.h"
#include "rescue/imd_drive.h"

namespace sx::cli {
namespace {

using formats::CustomFormat;

// The format the user named, with its geometry from the drive (or, for the
// custom format, from the disk); kExitOk or the code of what was said.
int NamedFormat(Env& env, const TransferArgs& a, formats::TransferJob& job) {
  std::string why;
  const std::optional<FormatArg> format = ParseFormatArg(a.format, why);
  if (!format) return BadUsage(env, why);
  job.nameIndex = format->nameIndex;
  if (format->id == CustomFormat) {
    // As the wizard's file page: the disk itself tells the custom geometry.
    job.geometry.MediaType = static_cast<MEDIA_TYPE>(CustomFormat);
    if (auto g = DetectOnDrive(job.devicePath, format->nameIndex == 0, a.slowStep))
      job.geometry = *g;
    return kExitOk;
  }
  const auto g = DriveGeometry(job.devicePath, format->id);
  if (!g) return FormatNotOffered(env, job.driveName, format->id);
  job.geometry = *g;
  return kExitOk;
}

// The format of the disk in the drive, as the wizard's format page finds it.
int FoundFormat(Env& env, const TransferArgs& a, formats::TransferJob& job) {
  const auto g = DetectOnDrive(job.devicePath, false, a.slowStep);
  if (!g && DriveIsEmpty(job.devicePath)) return Fail(env, "drive " + job.driveName + " has no disk, or is not ready");
  if (!g) {
    if (const auto code = FailUnreachable(env, job.driveName)) return *code;
    const std::string what = job.Writing() ? "the disk in drive " + job.driveName +
                                                 " has no format the driver knows: format it "
                                                 "first ('sectorix format " +
                                                 job.driveName + " --format NAME'), or"
                                           : "the format of the disk in drive " + job.driveName +
                                                 " could not be found:";
    return Fail(env, what + " name the format with --format (see 'sectorix formats " +
                         job.driveName + "'); 'sectorix detect " + job.driveName +
                         "' tells more");
  }
  job.geometry = *g;
  env.err << "Format: " << FormatLabel(job.FormatId()) << ", found on the disk in drive "
          << job.driveName << "\n";
  return kExitOk;
}

int ChooseLayout(Env& env, const TransferArgs& a, formats::TransferJob& job) {
  const int group = formats::LayoutGroupFor(job.geometry);
  if (!a.layout.empty()) {
    std::string why;
    const auto index = ParseLayoutArg(group, a.layout, why);
    if (!index) return BadUsage(env, why);
    job.layout = formats::LayoutChoice(group, *index);
    return kExitOk;
  }
  const formats::LayoutFromName chosen = formats::LayoutForFile(group, job.FormatId(), a.file);
  // A file made under a name that says nothing of its kind would be a raw
  // image that its name misdescribes.
  if (!chosen.byExtension && !job.Writing())
    return BadUsage(env, UnwritableExtension(group, job.FormatId(), a.file, "--layout"));
  job.layout = formats::LayoutChoice(group, chosen.index);
  env.err << "Layout: " << LayoutLabel(group, chosen.index)
          << (chosen.byExtension ? ", from the file's extension"
                                 : ", the standard image: the file's extension names no layout "
                                   "of this format")
          << "\n";
  return kExitOk;
}

int SettleFormat(Env& env, const TransferArgs& a, formats::TransferJob& job) {
  return a.format.empty() ? FoundFormat(env, a, job) : NamedFormat(env, a, job);
}

bool NamedImageDisk(const TransferArgs& a) {
  return IsImdLayout(a.layout) || (a.layout.empty() && kinds::ExtensionOf(a.file) == "imd");
}

// Whether the file is taken as an ImageDisk image: by its name (or --layout)
// when it is made, by what it holds when it is read, as is the archive it
// is; kExitOk, else the code of the refusal said.
int TakeKind(Env& env, const TransferArgs& a, bool reading, bool& imageDisk,
             std::optional<archives::ArchiveKind>& archive) {
  if (reading) {
    if (a.layout.empty())
      if (auto why = UnwritableKind(a.file)) return BadUsage(env, *why);
    imageDisk = NamedImageDisk(a);
    return kExitOk;
  }
  const auto kind = kinds::KindOfFile(a.file);
  if (!kind) return Fail(env, CannotRead(a.file).value_or("cannot read '" + a.file + "'"));
  if (auto why = UnreadableKind(a.file, *kind)) return BadUsage(env, *why);
  imageDisk = *kind == kinds::ImageKind::ImageDisk;
  archive = archives::ArchiveOfKind(*kind);
  if (imageDisk && !a.layout.empty() && !IsImdLayout(a.layout))
    return BadUsage(env, "'" + a.file +
                             "' is an ImageDisk file, which keeps the disk's own tracks: drop "
                             "--layout");
  if (!imageDisk && NamedImageDisk(a)) return BadUsage(env, NotImageDisk(a.file));
  return kExitOk;
}

// The archive a read makes: --layout names one, else the file's extension
// where it names no layout (.td0, .cqm, .edsk).
std::optional<archives::ArchiveKind> ArchiveToMake(const TransferArgs& a) {
  return a.layout.empty() ? archives::ArchiveKindForFile(a.file)
                          : archives::ArchiveKindNamed(a.layout);
}

// The first format the archive's tracks match that the drive offers, said;
// kExitOk or the code of what was said.
int ArchiveFormat(Env& env, const TransferArgs& a, formats::TransferJob& job,
                  const imd::ImdFile& disk) {
  if (!a.format.empty()) return NamedFormat(env, a, job);
  const std::vector<std::uint32_t> fits = archive::MatchingFormats(disk);
  for (const std::uint32_t id : fits) {
    const auto g = DriveGeometry(job.devicePath, id);
    if (!g) continue;
    job.geometry = *g;
    env.err << "Format: " << FormatLabel(id) << ", found in the archive\n";
    return kExitOk;
  }
  std::string why = "'" + a.file + "' holds " + archive::DiskDescription(disk) + ", ";
  why += fits.empty() ? "which no format of the catalog lays out so"
                      : "laid out as " + FormatLabel(fits.front()) + ", which drive " +
                            job.driveName + " does not offer";
  return Fail(env, why + "; 'sectorix formats " + job.driveName + "' lists what it does");
}

// An archive of the field written onto the disk as the ImageDisk work writes
// an image: every sector at its recorded ID, onto a disk formatted so.
int WriteArchive(Env& env, const TransferArgs& a, formats::TransferJob& transfer,
                 archives::ArchiveKind kind) {
  if (!a.layout.empty() && a.layout != archives::FormatOf(kind).name)
    return BadUsage(env, "'" + a.file + "' is a " + archives::FormatOf(kind).title +
                             " archive, not an image in a layout: drop --layout");
  imd::ImdFile disk;
  try {
    disk = archive::ReadArchiveDisk(a.file, kind);
  } catch (const archives::ArchiveError& e) {
    return Fail(env, e.what());
  }
  env.err << "Image: " << archives::FormatOf(kind).title << " archive, "
          << archive::DiskDescription(disk) << "\n";
  if (const int code = ArchiveFormat(env, a, transfer, disk); code != kExitOk) return code;
  rescue::ImdJob job;
  job.drive = TargetOf(transfer);
  job.fileName = a.file;
  job.image = &disk;
  job.program = MapProgramLine() + " (sectorix)";
  return ExitCodeFor(rescue::WriteImdToDrive(job).outcome);
}

// The disk read as the ImageDisk work reads it (IDs, rates, unreadable
// sectors as such), saved as an archive of the field.
int ReadArchive(Env& env, const TransferArgs& a, formats::TransferJob& transfer,
                archives::ArchiveKind kind) {
  const archives::ArchiveFormat& f = archives::FormatOf(kind);
  if (!f.writable)
    return BadUsage(env, std::string("Sectorix does not write ") + f.title + " archives; it writes " +
                             archives::WritableArchiveNames());
  if (kind != archives::ArchiveKind::ExtendedDsk && !archives::LibDskAvailable())
    return Fail(env, std::string("this build of Sectorix writes ") + f.title +
                         " archives only where LibDsk is (not on Windows); extended DSK (edsk) it writes "
                         "everywhere");
  if (const int code = SettleFormat(env, a, transfer); code != kExitOk) return code;
  env.err << "Layout: " << f.title << " archive\n";
  rescue::ImdJob job;
  job.drive = TargetOf(transfer);
  job.fileName = a.file;
  job.program = MapProgramLine() + " (sectorix)";
  job.encode = [kind](const imd::ImdFile& disk) {
    return archives::ArchiveBytes(disk, kind, "Sectorix");
  };
  return ExitCodeFor(rescue::ReadImdFromDrive(job).outcome);
}

// The ImageDisk image of the disk, or one written back onto it.
int RunImageDisk(const formats::TransferJob& transfer) {
  rescue::ImdJob job;
  job.drive = TargetOf(transfer);
  job.fileName = transfer.fileName;
  job.program = MapProgramLine() + " (sectorix)";
  const rescue::ImdResult r = transfer.Writing() ? rescue::WriteImdToDrive(job)
                                                 : rescue::ReadImdFromDrive(job);
  return ExitCodeFor(r.outcome);
}

}  // namespace

void AddTransferOptions(CLI::App& app, TransferArgs& args, Setup& setup, const char* fileHelp) {
  AddDriveArg(app, args.drive);
  AddFileArg(app, "FILE", args.file, fileHelp);
  app.add_option("--format", args.format,
                 "the disk's format, a name or identifier (default: found on the disk)")
      ->check(FormatValue())
      ->type_name("FORMAT");
  app.add_option("--layout", args.layout,
                 "the image's layout, a name or index, imd for an ImageDisk image, or an archive "
                 "(edsk, teledisk, copyqm, cpcdsk) (default: from FILE's extension)")
      ->type_name("LAYOUT");
  AddSlowStepOption(app, args.slowStep);
  AddAnswerOptions(app, setup);
}

int FormatNotOffered(Env& env, const std::string& driveName, std::uint32_t id) {
  if (const auto code = FailUnreachable(env, driveName)) return *code;
  const auto version = driver::Client(DevicePath(driveName)).Version();
  if (!version)
    return Fail(env, "the Sectorix driver is not installed; without it drive " + driveName +
                         " offers only the standard formats, not " + FormatLabel(id));
  if (formats::IsTiFormat(id) && *version < platform::floppy::kMinimumDriverVersion)
    return Fail(env, "the driver (" + platform::floppy::VersionText(*version) +
                         ") is older than the TI-99/4A formats need (" +
                         platform::floppy::VersionText(platform::floppy::kMinimumDriverVersion) +
                         ")");
  return BadUsage(env, "drive " + driveName + " does not offer format " + FormatLabel(id) +
                           "; 'sectorix formats " + driveName + "' lists those it does");
}

int ExitCodeFor(formats::TransferOutcome outcome) {
  switch (outcome) {
    case formats::TransferOutcome::Succeeded: return kExitOk;
    case formats::TransferOutcome::CompletedWithWarnings: return kExitWarnings;
    case formats::TransferOutcome::Failed:
    case formats::TransferOutcome::Cancelled: return kExitFailed;
  }
  return kExitFailed;
}

rescue::DriveTarget TargetOf(const formats::TransferJob& job) {
  rescue::DriveTarget t;
  t.driveName = job.driveName;
  t.devicePath = job.devicePath;
  t.geometry = job.geometry;
  t.nameIndex = job.nameIndex;
  t.slowStepRate = job.slowStepRate;
  t.clientTag = kClientTag;
  t.drivePaced = job.drivePaced;
  return t;
}

int SettleFormatAndLayout(Env& env, const TransferArgs& a, formats::TransferJob& job) {
  const int code = SettleFormat(env, a, job);
  return code != kExitOk ? code : ChooseLayout(env, a, job);
}

int RunTransfer(Env& env, const TransferArgs& a, formats::Operation operation) {
  const bool reading = operation == formats::Operation::Read;
  const std::string driveName = DriveName(a.drive);
  if (const auto code = NoDrive(env, driveName)) return *code;
  // The image records an unreadable sector as unavailable, never as bytes.
  if (a.markBad && NamedImageDisk(a))
    return BadUsage(env, "an ImageDisk image records unreadable sectors as unavailable: drop "
                         "--mark-bad");
  // Reading a disk into the file its drive keeps it in would destroy it, and
  // so would writing that file onto its own disk in another order.
  const char holder = platform::DriveHoldingFile(a.file);
  if (reading && holder != 0)
    return BadUsage(env, "'" + a.file + "' holds the disk in drive " + std::string(1, holder) +
                             ": itself; reading into it would destroy that disk");
  if (!reading && holder != 0 && std::string(1, holder) + ":" == driveName)
    return BadUsage(env, "'" + a.file + "' holds the disk in drive " + driveName +
                             " itself; writing it onto that disk would destroy it");
  if (reading && a.noClobber && platform::Io().GetFileAttributesA(a.file.c_str()) !=
                                    INVALID_FILE_ATTRIBUTES)
    return Fail(env, "'" + a.file + "' exists, and --no-clobber keeps it: name another file");
  // Said with the file's name and the system's reason before the drive is touched.
  if (auto why = reading ? CannotCreate(a.file) : CannotRead(a.file)) return Fail(env, *why);
  bool imageDisk = false;
  std::optional<archives::ArchiveKind> archive;
  if (const int code = TakeKind(env, a, reading, imageDisk, archive); code != kExitOk) return code;

  static const ConsoleTexts texts;
  formats::TransferJob job;
  job.operation = operation;
  job.clientTag = kClientTag;
  job.driveName = driveName;
  job.devicePath = DevicePath(job.driveName);
  job.fileName = a.file;
  job.skipBadSectors = a.skipBad;
  job.markBadSectors = a.markBad;
  job.slowStepRate = a.slowStep;
  job.drivePaced = true;
  job.texts = &texts;
  job.unattended = env.unattended;

  if (imageDisk) {
    const int code = SettleFormat(env, a, job);
    return code != kExitOk ? code : RunImageDisk(job);
  }
  std::error_code ec;
  if (!reading) {
    if (!std::filesystem::is_regular_file(a.file, ec)) {
      // A device or a pipe is read as it is.
    } else if (archive) {
      return WriteArchive(env, a, job, *archive);
    }
  } else if (const auto kind = ArchiveToMake(a)) {
    return ReadArchive(env, a, job, *kind);
  }
  if (const int code = SettleFormatAndLayout(env, a, job); code != kExitOk) return code;

  const bool named = !a.format.empty();
  const formats::TransferResult result = formats::RunTransfer(job);
  // Not a track of the disk read in the format the user named: perhaps it
  // has another.
  if (result.outcome == formats::TransferOutcome::Failed && named &&
      result.status == driver::SessionStatus::ReadFailed && result.tracksDone == 0)
    env.err << "If the disk has another format, 'sectorix detect " << job.driveName
            << "' tells which.\n";
  return ExitCodeFor(result.outcome);
}

}  // namespace sx::cli
