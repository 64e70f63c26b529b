// sectorix convert: an image file from one layout into another, track by
// track, without a drive.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/access.h"
#include "cli/sectorix/command.h"
#include "cli/sectorix/names.h"
#include "formats/catalog.h"
#include "formats/layouts.h"
#include "formats/transfer.h"
#include "platform/device_io.h"
#include "platform/replacing_file.h"
#include "platform/file_names.h"

namespace sx::cli {
namespace {

namespace fs = std::filesystem;

struct Args {
  std::string input;
  std::string output;
  std::string format;
  std::string from;  // empty: from the input's extension
  std::string to;    // empty: from the output's extension
  std::string geometry;
  bool pad = false;  // an input far smaller than its layout is filled out
};

// Closes a handle of the platform layer on leaving.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (Valid()) platform::Io().CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool Valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

// Where each disk track lies in a file of a layout, for the tracks the
// layout keeps, and how long the whole file of that layout is.
struct TrackPlaces {
  std::vector<std::optional<std::uint64_t>> offsets;  // by disk track
  std::uint64_t end = 0;
};

TrackPlaces PlacesIn(const DISK_GEOMETRY& g, formats::LayoutType type, std::uint32_t tracks) {
  TrackPlaces places;
  places.offsets.resize(tracks);
  for (std::uint32_t n = 0; n < formats::FileTrackCount(type, tracks); ++n) {
    const std::uint32_t t = formats::DiskTrackFor(type, n, tracks);
    if (t >= tracks) continue;
    places.offsets[t] = places.end;
    places.end += formats::StoredTrackBytes(g, type, t);
  }
  return places;
}

bool SeekTo(HANDLE h, std::uint64_t offset) {
  auto& io = platform::Io();
  LONG high = static_cast<LONG>(offset >> 32);
  io.SetLastError(ERROR_SUCCESS);
  const DWORD low = io.SetFilePointer(h, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
  return low != INVALID_SET_FILE_POINTER || io.GetLastError() == ERROR_SUCCESS;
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
    std::fill(track.begin(), track.end(), std::uint8_t{0});
    if (!places.offsets[t]) {
      missing = true;
    } else if (!SeekTo(in, *places.offsets[t]) ||
               !formats::LayoutReader(in, g, from, t, track.data(), bytesPerTrack).ok) {
      return "The file could not be accessed.";
    }
    const auto w = formats::LayoutWriter(out, g, to, t, 0, track.data(), bytesPerTrack);
    if (!w.ok || w.accounted != bytesPerTrack) return "Failed to write to the file.";
  }
  return {};
}

// The layout named by `text`, else the one the file's extension asks for;
// `role` names the file in the note.
std::optional<formats::LayoutChoice> ChooseLayout(Env& env, int group, std::uint32_t id,
                                                  const std::string& text, const std::string& file,
                                                  const char* role) {
  std::size_t index = 0;
  if (!text.empty()) {
    std::string why;
    const auto named = ParseLayoutArg(group, text, why);
    if (!named) {
      BadUsage(env, why);
      return std::nullopt;
    }
    index = *named;
  } else {
    const formats::LayoutFromName chosen = formats::LayoutForFile(group, id, file);
    index = chosen.index;
    env.err << role << ": " << LayoutLabel(group, index)
            << (chosen.byExtension ? ", from the file's extension" : ", the standard image")
            << "\n";
  }
  return formats::LayoutChoice(group, index);
}

void ShowWarning(const std::string& warning) {
  ui::MessageBox box;
  box.caption = "Converting Completed with Warnings";
  box.text = warning + formats::kWarningTail;
  box.icon = ui::Icon::Exclamation;
  ui::Current().ShowMessage(box);
}

int Run(Env& env, const Args& a) {
  std::string why;
  const auto format = ParseFormatArg(a.format, why);
  if (!format) return BadUsage(env, why);
  const auto geometry = FormatGeometry(format->id, ParseGeometryArg(a.geometry));
  if (!geometry)
    return BadUsage(env, "format " + FormatLabel(format->id) +
                             " has no geometry of its own; give --geometry C/H/SxB");
  const DISK_GEOMETRY g = *geometry;
  const std::uint32_t tracks = formats::TrackCount(g);
  if (formats::BytesPerTrack(g) == 0 || tracks == 0)
    return BadUsage(env, "format " + FormatLabel(format->id) + " has no known size");

  std::error_code ec;
  if (!fs::is_regular_file(platform::FsPath(a.input), ec)) return BadUsage(env, "'" + a.input + "' is not a file");
  if (fs::exists(platform::FsPath(a.output), ec) && fs::equivalent(platform::FsPath(a.input), platform::FsPath(a.output), ec))
    return BadUsage(env, "the input and the output are the same file");
  // Replacing the file a drive keeps its disk in would replace that disk.
  if (const char holder = platform::DriveHoldingFile(a.output); holder != 0)
    return BadUsage(env, "'" + a.output + "' holds the disk in drive " + std::string(1, holder) +
                             ": itself; converting onto it would destroy that disk");

  const int group = formats::LayoutGroupFor(g);
  const auto from = ChooseLayout(env, group, format->id, a.from, a.input, "From");
  if (!from) return kExitUsage;
  const auto to = ChooseLayout(env, group, format->id, a.to, a.output, "To");
  if (!to) return kExitUsage;

  auto& io = platform::Io();
  Handle in(io.CreateFileA(a.input.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL));
  const std::uint64_t inputSize = fs::file_size(platform::FsPath(a.input), ec);
  if (!in.Valid() || ec) return Fail(env, *CannotRead(a.input));

  const TrackPlaces places = PlacesIn(g, from->Type(), tracks);
  // A geometry that makes the input a small part of a disk is more likely a
  // mistake than an image to fill out with zero bytes.
  if (places.end > 2 * inputSize && !a.pad)
    return BadUsage(env, "format " + FormatLabel(format->id) + " as " + formats::GeometryText(g) +
                             " makes an image of " + std::to_string(places.end) +
                             " bytes, more than twice the " + std::to_string(inputSize) +
                             " bytes of '" + a.input +
                             "'; check the format and --geometry, or give --pad to fill it out "
                             "with zero bytes");

  // The output is made beside its name and put in its place only when it is
  // whole, so a failure half-way leaves a file of that name as it was.
  platform::ReplacingFile out;
  if (!out.Create(a.output, FILE_SHARE_READ))
    return Fail(env, CannotCreate(a.output).value_or("cannot create '" + a.output + "'"));
  bool missing = false;
  std::string failure =
      ConvertTracks(in.get(), out.Handle(), g, places, from->Type(), to->Type(), missing);
  if (failure.empty() && !out.Commit()) failure = "The file could not be accessed.";
  if (!failure.empty()) {
    out.Abandon();
    return ConvertFailed(failure);
  }

  if (inputSize < places.end) {
    ShowWarning("The input file is smaller than its layout - the missing tracks are zero bytes.");
  } else if (inputSize > places.end) {
    ShowWarning("The input file is bigger than its layout - some data has been ignored.");
  } else if (missing) {
    ShowWarning("The input layout does not hold every track the output needs - those tracks are "
                "zero bytes.");
  } else {
    ui::MessageBox box;
    box.text = "Converting completed successfully.";
    box.icon = ui::Icon::Information;
    ui::Current().ShowMessage(box);
    return kExitOk;
  }
  return kExitWarnings;
}

Runner Define(CLI::App& app, Setup&) {
  auto args = std::make_shared<Args>();
  AddFileArg(app, "INPUT", args->input, "the image file to convert");
  AddFileArg(app, "OUTPUT", args->output, "the image file to make (an existing one is replaced)");
  app.add_option("--format", args->format, "the format the images hold: a name or identifier")
      ->required()
      ->check(FormatValue())
      ->type_name("FORMAT");
  app.add_option("--from", args->from, "INPUT's layout (default: from its extension)")
      ->type_name("LAYOUT");
  app.add_option("--to", args->to, "OUTPUT's layout (default: from its extension)")
      ->type_name("LAYOUT");
  app.add_option("--geometry", args->geometry,
                 "the disk's shape, for a format that has none of its own")
      ->check(GeometryValue())
      ->type_name("C/H/SxB");
  app.add_flag("--pad", args->pad,
               "fill out with zero bytes an input far smaller than its format and layout make");
  return [args](Env& env) { return Run(env, *args); };
}

}  // namespace

const Command kConvertCommand{"convert", "convert an image file into another layout",
                              "sectorix convert disk.dsk disk.img --format ti-dsdd-40", false, Define};

}  // namespace sx::cli
