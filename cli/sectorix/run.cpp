/*
 * Carries out one parsed sectorix command and turns its result into an exit code. Main parses the
 * arguments, installs the console UI and calls RunCommand, which checks the drive where one is
 * needed and hands over to the function for the command's kind. Reading, writing and formatting
 * fill a TransferJob for formats::RunTransfer, while converting copies tracks between two image
 * files right here. Message boxes go through ui::Current(), so the UI has to be installed before a
 * command runs. Usage mistakes, failures and completion with warnings each have their own exit
 * code.
 */
#include "cli/sectorix/run.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <ostream>
#include <system_error>

#include "cli/sectorix/ti_catalog.h"
#include "diagnostics/deduction.h"
#include "diagnostics/disk_map.h"
#include "driver/requests.h"
#include "driver/session.h"
#include "formats/catalog.h"
#include "formats/layouts.h"
#include "platform/device_io.h"

namespace sx::cli {
namespace {

namespace fs = std::filesystem;
using formats::CustomFormat;

// The drives asked, in this order, when a command needs a format's geometry but names no drive.
constexpr const char* kDrivePaths[] = {"\\\\.\\A:", "\\\\.\\B:"};

// Returns the exit code as well, so a caller can report a mistake and leave in one statement.
int Usage(std::ostream& err, const std::string& message) {
  err << "sectorix: " << message << "\n";
  return kExitUsage;
}

// Looks the identifier up among the formats the drive reports; the first match wins, and a drive
// that reports nothing gives an empty result.
std::optional<DISK_GEOMETRY> DriveGeometry(const std::string& devicePath, std::uint32_t id) {
  for (const DISK_GEOMETRY& g : formats::QueryDriveFormats(devicePath, kClientTag))
    if (static_cast<std::uint32_t>(g.MediaType) == id) return g;
  return std::nullopt;
}

// The geometry of a format without a disk: given, or as a drive reports it.
std::optional<DISK_GEOMETRY> AnyDriveGeometry(const Command& cmd) {
  // A geometry given on the command line wins and no drive is asked. The format is dereferenced
  // below without a check, so the command must carry one.
  if (cmd.geometry) return cmd.geometry;
  for (const char* path : kDrivePaths)
    if (auto g = DriveGeometry(path, cmd.format->id)) return g;
  return std::nullopt;
}

// Why the drive does not offer the command's format: a driver that is not
// there or too old is the machine's failure; any other format the user's
// mistake.
int FormatNotOffered(const Command& cmd, std::ostream& err) {
  const std::uint32_t id = cmd.format->id;
  // No version means no driver, and this has to be settled first because the next test reads the
  // version.
  const auto version = driver::GetDriverVersion(cmd.devicePath);
  if (!version) {
    err << "sectorix: the Sectorix driver is not installed; without it drive " << cmd.driveName
        << " offers only the standard formats, not " << FormatIdText(id) << "\n";
    return kExitFailed;
  }
  if (formats::IsTiFormat(id) && *version < platform::floppy::kMinimumDriverVersion) {
    err << "sectorix: the driver (" << platform::floppy::VersionText(*version)
        << ") is older than the TI-99/4A formats need ("
        << platform::floppy::VersionText(platform::floppy::kMinimumDriverVersion) << ")\n";
    return kExitFailed;
  }
  return Usage(err, "drive " + cmd.driveName + " does not offer format " + FormatIdText(id) +
                        " (see 'sectorix formats " + cmd.driveName + "')");
}

// For a group of 17 layouts this gives "0 to 16". The group must not be empty, or the subtraction
// would wrap around.
std::string LayoutRange(int group) {
  const auto size = formats::LayoutGroupAt(group).size();
  return "0 to " + std::to_string(size - 1);
}

void ShowCancelled() {
  ui::MessageBox box;
  box.caption = kCaption;
  box.text = formats::kCancelledText;
  box.icon = ui::Icon::Error;
  box.centre = true;
  ui::Current().ShowMessage(box);
}

// Only Ok counts as consent; every other answer is a refusal.
bool ConfirmBox(const std::string& caption, const std::string& text) {
  ui::MessageBox box;
  box.caption = caption;
  box.text = text;
  box.buttons = ui::Buttons::OkCancel;
  box.icon = ui::Icon::Exclamation;
  return ui::Current().ShowMessage(box) == ui::Answer::Ok;
}

int RunFormats(const Command& cmd, std::ostream& out, std::ostream& err) {
  // An empty answer is only noted on the error stream. The list is still built, with the entries
  // that exist by name alone, and the exit code stays kExitOk.
  const auto geometries = formats::QueryDriveFormats(cmd.devicePath, kClientTag);
  if (geometries.empty())
    err << "sectorix: drive " << cmd.driveName
        << " reports no formats (is the driver installed and the drive present?)\n";
  formats::FormatList list;
  formats::AddDriveEntries(list, geometries);
  formats::AddNameOnlyEntries(list, CustomFormat);
  for (const auto& row : list) {
    // Written as identifier and name index, such as "22:0", the form ParseFormatArg reads back.
    const std::string key = FormatIdText(row.identifier) + ":" + std::to_string(row.nameIndex);
    // setw holds for the next item only, so it pads the key to 14 characters and leaves the text
    // alone.
    out << std::left << std::setw(14) << key << ' ' << row.text << '\n';
  }
  return kExitOk;
}

int RunLayouts(const Command& cmd, std::ostream& out, std::ostream& err) {
  const std::uint32_t id = cmd.format->id;
  // One head and two heads are compared first, so that a format whose group does not depend on
  // them is answered without asking a drive.
  int group = formats::LayoutGroupFor(id, 1);
  if (group != formats::LayoutGroupFor(id, 2)) {
    // The general groups depend on the heads, which only a geometry knows.
    const auto g = AnyDriveGeometry(cmd);
    if (!g)
      return Usage(err, "the drives do not report format " + FormatIdText(id) +
                            ", so its heads are unknown; give --geometry C/H/SxB");
    group = formats::LayoutGroupFor(id, g->TracksPerCylinder);
  }
  out << "Layout group " << group << '\n';
  const auto layouts = formats::LayoutGroupAt(group);
  for (std::size_t i = 0; i < layouts.size(); ++i)
    out << std::right << std::setw(3) << i << "  " << formats::LayoutText(layouts[i]) << '\n';
  return kExitOk;
}

// Checks the file, finds the geometry, checks the layout against it and then runs the job. The
// layout has to wait because its group follows from the geometry, which is not known while the
// command line is parsed.
int RunTransferCommand(const Command& cmd, std::ostream& err) {
  const bool reading = cmd.kind == CommandKind::Read;
  const std::uint32_t id = cmd.format->id;

  if (cmd.kind == CommandKind::Write) {
    // The error code keeps a path that cannot be examined from throwing; it is then refused like a
    // missing file. Only writing needs the file to exist, as reading makes it.
    std::error_code ec;
    if (!fs::is_regular_file(cmd.file, ec))
      return Usage(err, "'" + cmd.file + "' is not a file that can be written to a disk");
  }
  // Reading a disk into the file its drive keeps it in would destroy it.
  if (const char drive = platform::DriveHoldingFile(cmd.file); reading && drive != 0)
    return Usage(err, "'" + cmd.file + "' holds the disk in drive " + std::string(1, drive) +
                          ": itself; reading into it would destroy that disk");

  formats::TransferJob job;
  job.operation = reading ? formats::Operation::Read : formats::Operation::Write;
  job.driveName = cmd.driveName;
  job.devicePath = cmd.devicePath;
  job.nameIndex = cmd.format->nameIndex;
  job.fileName = cmd.file;
  job.skipBadSectors = cmd.skipBad;
  job.markBadSectors = cmd.markBad;
  job.slowStepRate = cmd.slowStep;
  job.caption = kCaption;
  job.clientTag = kClientTag;
  job.unattended = cmd.unattended;

  if (id == CustomFormat) {
    // As the file page does: the disk itself tells the custom geometry.
    job.geometry.MediaType = static_cast<MEDIA_TYPE>(CustomFormat);
    ui::BusyCursor busy;
    driver::SessionOptions options;
    options.extendedAccessTag = kClientTag;
    // Deduction is allowed only for name 0 of the custom format.
    options.allowDeduction = job.nameIndex == 0;
    options.slowStepRate = cmd.slowStep;
    // The session lives only in this block, so it is gone before RunTransfer starts its own work
    // on the drive.
    driver::DriveSession detect(cmd.devicePath, options);
    // When the query fails, the geometry keeps just the media type set above and the job goes on
    // with that.
    if (detect.QueryGeometry()) job.geometry = detect.Geometry();
  } else {
    const auto g = DriveGeometry(cmd.devicePath, id);
    // FormatNotOffered tells a missing or old driver from a format the user should not have asked
    // for.
    if (!g) return FormatNotOffered(cmd, err);
    job.geometry = *g;
  }

  const int group = formats::LayoutGroupFor(job.geometry);
  // Indexes count from 0, so in a group of 17 layouts 16 is the last one accepted. The layout is
  // dereferenced unchecked and must be set for reads and writes.
  if (*cmd.layout >= formats::LayoutGroupAt(group).size())
    return Usage(err, "layout " + std::to_string(*cmd.layout) + " is not in layout group " +
                          std::to_string(group) + " (" + LayoutRange(group) + ")");
  job.layout = formats::LayoutChoice(group, *cmd.layout);

  return ExitCodeFor(formats::RunTransfer(job).outcome);
}

int RunFormat(const Command& cmd, std::ostream& err) {
  const std::uint32_t id = cmd.format->id;
  // Refused before the drive is asked, since this format has no fixed geometry to lay down.
  if (id == CustomFormat)
    return Usage(err, "the custom format is worked out from a disk and cannot be laid down");
  const auto g = DriveGeometry(cmd.devicePath, id);
  if (!g) return FormatNotOffered(cmd, err);

  // Nothing touches the disk until the user has agreed, and a format with a notice of its own
  // needs a second Ok. A refusal at either box ends in a failing exit code, so a script does not
  // take the disk for formatted.
  if (!ConfirmBox("Format " + cmd.driveName, formats::kFormatConfirmText)) {
    ShowCancelled();
    return kExitFailed;
  }
  if (const auto* notice = formats::FormatNoticeFor(id)) {
    if (!ConfirmBox(std::string(notice->title), std::string(notice->text))) {
      ShowCancelled();
      return kExitFailed;
    }
  }

  formats::TransferJob job;
  job.operation = formats::Operation::Format;
  job.driveName = cmd.driveName;
  job.devicePath = cmd.devicePath;
  job.geometry = *g;
  job.nameIndex = cmd.format->nameIndex;
  job.slowStepRate = cmd.slowStep;
  job.caption = kCaption;
  job.clientTag = kClientTag;
  job.unattended = cmd.unattended;
  // The layout is worked out from the job's own geometry, so that must be filled in first.
  job.layout = formats::LayoutChoice::ForFormat(&job.geometry, 0);
  return ExitCodeFor(formats::RunTransfer(job).outcome);
}

// Closes a handle of the platform layer on leaving.
class Handle {
 public:
  // Takes over the handle: from here on nobody else may close it.
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (Valid()) platform::Io().CloseHandle(h_);
  }
  // A copy would close the same handle a second time.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // Both null and INVALID_HANDLE_VALUE count as no handle, so a failed open can be wrapped and
  // tested afterwards.
  bool Valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  // Stays the same for the object's whole life and may be invalid.
  HANDLE h_;
};

// Where each disk track lies in a file of a layout, for the tracks the
// layout keeps, and how long the whole file of that layout is.
struct TrackPlaces {
  // An empty entry means that the layout does not keep this track, which is different from offset
  // 0, the start of the file.
  std::vector<std::optional<std::uint64_t>> offsets;  // by disk track
  std::uint64_t end = 0;
};

// Walks the tracks in the order of the file and adds up their stored sizes. With three tracks of
// 9216 bytes in disk order, the offsets are 0, 9216 and 18432, and the end is 27648.
TrackPlaces PlacesIn(const DISK_GEOMETRY& g, formats::LayoutType type, std::uint32_t tracks) {
  TrackPlaces places;
  places.offsets.resize(tracks);
  for (std::uint32_t n = 0; n < formats::FileTrackCount(type, tracks); ++n) {
    const std::uint32_t t = formats::DiskTrackFor(type, n, tracks);
    // A number beyond the disk stands for no track; it is skipped and takes up no room in the
    // file.
    if (t >= tracks) continue;
    places.offsets[t] = places.end;
    places.end += formats::StoredTrackBytes(g, type, t);
  }
  return places;
}

bool SeekTo(HANDLE h, std::uint64_t offset) {
  auto& io = platform::Io();
  // SetFilePointer takes the offset in two halves: 0x100000010 goes in as high 1 and low 0x10.
  LONG high = static_cast<LONG>(offset >> 32);
  // The low half of a valid position can equal INVALID_SET_FILE_POINTER, so that value alone
  // proves no failure. The last error is cleared first, so that an error seen afterwards comes
  // from this call.
  io.SetLastError(ERROR_SUCCESS);
  const DWORD low = io.SetFilePointer(h, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  return low != INVALID_SET_FILE_POINTER || io.GetLastError() == ERROR_SUCCESS;
}

// A new file beside `path` that no one else uses: "<path>.part", or with a
// number after it.
std::optional<std::string> CreatePartFile(const std::string& path, HANDLE& handle) {
  // Tries "x.img.part", then "x.img.part1" up to "x.img.part99". CREATE_NEW fails when the file
  // exists, so a file already there is never overwritten.
  for (int n = 0; n < 100; ++n) {
    const std::string name = path + ".part" + (n ? std::to_string(n) : std::string());
    handle = platform::Io().CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL);
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr) return name;
    // Only a name already taken is worth another try; any other error, such as a missing folder,
    // would be the same for the next number.
    if (platform::Io().GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return std::nullopt;
}

int ConvertFailed(const std::string& status) {
  ui::Refusal("Converting Failed", status + formats::kAbandonedTail);
  return kExitFailed;
}

// Moves every track the output layout keeps from `in` to `out`, one track at
// a time in the output's order; a track the input does not keep is zero
// bytes and sets `missing`. Returns the status text of a failure, or empty.
std::string ConvertTracks(HANDLE in, HANDLE out, const DISK_GEOMETRY& g, const TrackPlaces& places,
                          formats::LayoutType from, formats::LayoutType to, bool& missing) {
  const std::uint32_t bytesPerTrack = formats::BytesPerTrack(g);
  const auto tracks = static_cast<std::uint32_t>(places.offsets.size());
  std::vector<std::uint8_t> track(bytesPerTrack);
  for (std::uint32_t n = 0; n < formats::FileTrackCount(to, tracks); ++n) {
    const std::uint32_t t = formats::DiskTrackFor(to, n, tracks);
    if (t >= tracks) continue;
    // The buffer is used again for every track. Without this, a track the input lacks would be
    // written with the bytes of the one before.
    std::fill(track.begin(), track.end(), std::uint8_t{0});
    // The input is sought for each track because its order may differ from the output's. The
    // output is not sought here, so its tracks must be written in file order.
    if (!places.offsets[t]) {
      missing = true;
    } else if (!SeekTo(in, *places.offsets[t]) ||
               !formats::LayoutReader(in, g, from, t, track.data(), bytesPerTrack).ok) {
      return "The file could not be accessed.";
    }
    const auto w = formats::LayoutWriter(out, g, to, t, 0, track.data(), bytesPerTrack);
    // A write that reports success but accounts for less than a whole track counts as a failure
    // too.
    if (!w.ok || w.accounted != bytesPerTrack) return "Failed to write to the file.";
  }
  return {};
}

int RunConvert(const Command& cmd, std::ostream& err) {
  // Checks everything it can before it makes a file: geometry, sizes, both layouts, then the
  // input. The copy goes into a part file that takes the output's name only at the end.
  auto geometry = AnyDriveGeometry(cmd);
  if (!geometry)
    return Usage(err, "the drives do not report format " + FormatIdText(cmd.format->id) +
                          ", so its geometry is unknown; give --geometry C/H/SxB");
  DISK_GEOMETRY g = *geometry;
  // The media type is set to the command's format whatever the geometry came from, because the
  // layout group is chosen from this structure.
  g.MediaType = static_cast<MEDIA_TYPE>(cmd.format->id);
  const std::uint32_t tracks = formats::TrackCount(g);
  // With either of them zero there would be no data to move and nothing to compare the input's
  // size with.
  if (formats::BytesPerTrack(g) == 0 || tracks == 0)
    return Usage(err, "format " + FormatIdText(cmd.format->id) + " has no known size");

  const int group = formats::LayoutGroupFor(g);
  // One geometry describes both files, so the two layouts belong to the same group and one loop
  // checks them both.
  for (const auto* index : {&cmd.fromLayout, &cmd.toLayout})
    if (**index >= formats::LayoutGroupAt(group).size())
      return Usage(err, "layout " + std::to_string(**index) + " is not in layout group " +
                            std::to_string(group) + " (" + LayoutRange(group) + ")");
  const formats::LayoutChoice from(group, *cmd.fromLayout);
  const formats::LayoutChoice to(group, *cmd.toLayout);

  std::error_code ec;
  if (!fs::is_regular_file(cmd.input, ec))
    return Usage(err, "'" + cmd.input + "' is not a file");
  // equivalent() compares the files themselves, so two spellings of one path are caught. It is
  // asked only when the output exists, since otherwise there is no second file to compare.
  if (fs::exists(cmd.output, ec) && fs::equivalent(cmd.input, cmd.output, ec))
    return Usage(err, "the input and the output are the same file");

  auto& io = platform::Io();
  Handle in(io.CreateFileA(cmd.input.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL));
  const std::uint64_t inputSize = fs::file_size(cmd.input, ec);
  // An input that cannot be opened and one whose size cannot be read are treated alike, as both
  // are needed below.
  if (!in.Valid() || ec) return Usage(err, "'" + cmd.input + "' cannot be opened");

  // The end is the size a full image of the input layout would have. For an input of 100000 bytes,
  // 200000 is still accepted and 200001 needs --pad.
  const TrackPlaces places = PlacesIn(g, from.Type(), tracks);
  // A geometry that makes the input a small part of a disk is more likely a
  // mistake than an image to fill out with zero bytes.
  if (places.end > 2 * inputSize && !cmd.pad)
    return Usage(err, "format " + FormatIdText(cmd.format->id) + " as " + formats::GeometryText(g) +
                          " makes an image of " + std::to_string(places.end) +
                          " bytes, more than twice the " + std::to_string(inputSize) +
                          " bytes of '" + cmd.input +
                          "'; check the format and --geometry, or give --pad to fill it out "
                          "with zero bytes");

  // The output is made beside its name and put in its place only when it is
  // whole, so a failure half-way leaves a file of that name as it was.
  HANDLE partHandle = INVALID_HANDLE_VALUE;
  const std::optional<std::string> part = CreatePartFile(cmd.output, partHandle);
  if (!part) return ConvertFailed("The file could not be accessed.");
  bool missing = false;
  std::string failure;
  {
    // This block closes the part file before the rename. Windows would refuse to rename it while
    // this handle, opened without sharing deletion, is still open.
    Handle out(partHandle);
    failure = ConvertTracks(in.get(), out.get(), g, places, from.Type(), to.Type(), missing);
  }
  if (failure.empty()) {
    // Replaces an existing output file in one step, after every track has been written.
    fs::rename(*part, cmd.output, ec);
    if (ec) failure = "The file could not be accessed.";
  }
  // Covers a failed copy and a failed rename. The result of removing the part file is not looked
  // at, so the first failure is the one reported.
  if (!failure.empty()) {
    fs::remove(*part, ec);
    return ConvertFailed(failure);
  }

  std::string warning;
  // Only one warning is shown, and a wrong input size goes before a missing track. Tracks the
  // input layout does not keep are mentioned only when the size fits exactly.
  if (inputSize < places.end)
    warning = "The input file is smaller than its layout - the missing tracks are zero bytes.";
  else if (inputSize > places.end)
    warning = "The input file is bigger than its layout - some data has been ignored.";
  else if (missing)
    warning = "The input layout does not hold every track the output needs - those tracks are "
              "zero bytes.";
  // The file has been written by now; a warning changes the box and the exit code, not the output.
  if (!warning.empty()) {
    ui::MessageBox box;
    box.caption = "Converting Completed with Warnings";
    box.text = warning + formats::kWarningTail;
    box.icon = ui::Icon::Exclamation;
    ui::Current().ShowMessage(box);
    return kExitWarnings;
  }
  ui::MessageBox box;
  box.caption = kCaption;
  box.text = "Converting completed successfully.";
  box.icon = ui::Icon::Information;
  box.centre = true;
  ui::Current().ShowMessage(box);
  return kExitOk;
}

// The report of Test disk as text. The mail for a new format is shown, not
// sent: the user's mail program is no business of a command line.
int RunDetect(const Command& cmd, std::ostream& out) {
  const diagnostics::DeductionReport r =
      diagnostics::DeduceFormat(cmd.devicePath, kClientTag, cmd.slowStep);
  out << r.box.caption << "\n\n" << r.box.text;
  // Ends the report with exactly one line break if it has none; the test for empty comes first
  // because back() needs a character.
  if (r.box.text.empty() || r.box.text.back() != '\n') out << '\n';
  if (r.kind == diagnostics::DeductionReport::Kind::NewFormat)
    out << "\nMail address: " << r.mailAddress << '\n';
  // A new format counts as success as well; only a disk whose format was not detected fails.
  return r.kind == diagnostics::DeductionReport::Kind::NotDetected ? kExitFailed : kExitOk;
}

int RunMap(const Command& cmd) {
  diagnostics::DiskMapOptions options;
  options.programLine = kMapProgramLine;
  options.devicePath = cmd.devicePath;
  options.driveName = cmd.driveName;
  options.file = cmd.file;
  options.slowStepRate = cmd.slowStep;
  return diagnostics::WriteDiskMap(options) == diagnostics::DiskMapOutcome::Succeeded ? kExitOk
                                                                                     : kExitFailed;
}

// The commands on a drive need one there: a drive that is not there is a
// failure of the machine, not of the command line.
bool NeedsDrive(CommandKind kind) {
  // Converting and listing layouts are left out although they may ask a drive for a geometry,
  // because they can also do without one. A new command that works on a drive must be added here,
  // or it skips the check in RunCommand.
  switch (kind) {
    case CommandKind::Formats:
    case CommandKind::Read:
    case CommandKind::Write:
    case CommandKind::Format:
    case CommandKind::Detect:
    case CommandKind::Map: return true;
    default: return false;
  }
}

}  // namespace

int ExitCodeFor(formats::TransferOutcome outcome) {
  // Cancelling counts as a failure because the work was not finished. There is no default, so a
  // compiler that warns about unhandled enumerators can point out a new outcome.
  switch (outcome) {
    case formats::TransferOutcome::Succeeded: return kExitOk;
    case formats::TransferOutcome::CompletedWithWarnings: return kExitWarnings;
    case formats::TransferOutcome::Failed:
    case formats::TransferOutcome::Cancelled: return kExitFailed;
  }
  return kExitFailed;
}

int RunCommand(const Command& cmd, std::ostream& out, std::ostream& err) {
  // Checked once here, so the functions below can take it that the drive letter exists; a disk in
  // it is another matter.
  if (NeedsDrive(cmd.kind) && driver::DriveTypeOf(cmd.devicePath) == DRIVE_NO_ROOT_DIR) {
    err << "sectorix: there is no drive " << cmd.driveName << "\n";
    return kExitFailed;
  }
  switch (cmd.kind) {
    case CommandKind::Help: out << UsageText(); return kExitOk;
    case CommandKind::Formats: return RunFormats(cmd, out, err);
    case CommandKind::Layouts: return RunLayouts(cmd, out, err);
    case CommandKind::Read:
    case CommandKind::Write: return RunTransferCommand(cmd, err);
    case CommandKind::Format: return RunFormat(cmd, err);
    case CommandKind::Convert: return RunConvert(cmd, err);
    case CommandKind::Detect: return RunDetect(cmd, out);
    case CommandKind::Map: return RunMap(cmd);
    case CommandKind::TiCatalog: return RunTiCatalog(cmd, out, err);
  }
  // Reached only by a kind the switch does not list.
  return kExitUsage;
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
         std::istream& in, ui::ConsoleOptions console) {
  // A command line that cannot be parsed ends here, before any UI exists, so its message goes
  // straight to the error stream.
  const ParseResult parsed = ParseCommandLine(args);
  if (!parsed.command) {
    err << "sectorix: " << parsed.error << "\nTry 'sectorix help'.\n";
    return kExitUsage;
  }
  Command cmd = *parsed.command;
  console.policy = cmd.policy;
  // With nobody at the console to ask, or with the answers already chosen by the policy, the
  // transfer is told that it runs unattended.
  cmd.unattended = cmd.policy != ui::AnswerPolicy::Ask || !console.interactive;
  // A listing keeps the standard output to itself; its messages go with the notes.
  const bool listing = cmd.kind == CommandKind::TiCatalog;
  // The UI keeps references to the streams, so they have to outlive it; for a listing its messages
  // are sent to the error stream instead.
  ui::ConsoleUi consoleUi(listing ? err : out, err, in, console);
  // Must stay in scope until RunCommand returns, since message boxes reach the console through
  // ui::Current().
  ui::ScopedUi use(consoleUi);
  const int code = RunCommand(cmd, out, err);
  // What could not be said was not done as far as the caller can tell.
  const bool unsaid = !out.flush() || !err.flush();
  // A lost message turns success or warnings into a failure, for example when the output goes to a
  // full disk. Codes that already report a failure or a usage mistake are kept.
  return unsaid && (code == kExitOk || code == kExitWarnings) ? kExitFailed : code;
}

}  // namespace sx::cli
