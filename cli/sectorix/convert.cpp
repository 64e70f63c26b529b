// sectorix convert: an image file from one layout into another, track by
// track, without a drive; an ImageDisk file (told by its signature) in and
// out through the emulated drives' media, where the build has them.
#include <algorithm>
#include <ctime>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/access.h"
#include "cli/sectorix/command.h"
#include "archives/archives.h"
#include "cli/sectorix/convert_disks.h"
#include "cli/sectorix/image_files.h"
#include "cli/sectorix/names.h"
#include "cli/sectorix/transfer.h"
#include "formats/catalog.h"
#include "formats/layouts.h"
#include "formats/transfer.h"
#include "imd/imd_file.h"
#include "platform/device_io.h"
#include "platform/replacing_file.h"
#include "platform/file_names.h"
#ifdef SECTORIX_EMULATED_DRIVES
#include "emulator/identify.h"
#include "emulator/imd.h"
#include "emulator/medium.h"
#endif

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

// One disk track's bytes from the input: kept, not kept by the input's
// layout (zero bytes), or not readable.
enum class TrackRead { Ok, Missing, Failed };
using TrackSource = std::function<TrackRead(std::uint32_t track, std::uint8_t* bytes)>;
// One disk track's bytes into the output; false when they could not be written.
using TrackSink = std::function<bool(std::uint32_t track, const std::uint8_t* bytes)>;

TrackSource FileTracks(HANDLE in, const DISK_GEOMETRY& g, const TrackPlaces& places,
                       formats::LayoutType from) {
  return [=, &places](std::uint32_t t, std::uint8_t* bytes) {
    if (!places.offsets[t]) return TrackRead::Missing;
    if (!SeekTo(in, *places.offsets[t]) ||
        !formats::LayoutReader(in, g, from, t, bytes, formats::BytesPerTrack(g)).ok)
      return TrackRead::Failed;
    return TrackRead::Ok;
  };
}

TrackSink FileSink(HANDLE out, const DISK_GEOMETRY& g, formats::LayoutType to) {
  return [=](std::uint32_t t, const std::uint8_t* bytes) {
    const std::uint32_t size = formats::BytesPerTrack(g);
    const auto w = formats::LayoutWriter(out, g, to, t, 0, bytes, size);
    return w.ok && w.accounted == size;
  };
}

// Moves every disk track `order` lists, in its order (the output layout's),
// from the source to the sink; a track the input does not keep is zero
// bytes and sets `missing`. Returns the status text of a failure, or empty.
std::string ConvertTracks(const TrackSource& source, const TrackSink& sink,
                          const std::vector<std::uint32_t>& order, std::uint32_t bytesPerTrack,
                          bool& missing) {
  std::vector<std::uint8_t> track(bytesPerTrack);
  for (const std::uint32_t t : order) {
    std::fill(track.begin(), track.end(), std::uint8_t{0});
    const TrackRead r = source(t, track.data());
    if (r == TrackRead::Failed) return "The file could not be accessed.";
    if (r == TrackRead::Missing) missing = true;
    if (!sink(t, track.data())) return "Failed to write to the file.";
  }
  return {};
}

// The disk tracks a layout keeps, in the order its file holds them.
std::vector<std::uint32_t> TrackOrder(formats::LayoutType type, std::uint32_t tracks) {
  std::vector<std::uint32_t> order;
  for (std::uint32_t n = 0; n < formats::FileTrackCount(type, tracks); ++n)
    if (const std::uint32_t t = formats::DiskTrackFor(type, n, tracks); t < tracks)
      order.push_back(t);
  return order;
}

std::vector<std::uint32_t> EveryTrack(std::uint32_t tracks) {
  std::vector<std::uint32_t> order(tracks);
  for (std::uint32_t t = 0; t < tracks; ++t) order[t] = t;
  return order;
}

// The layout named by `text`, else the one the file's extension asks for;
// `role` names the file in the note. An output (`made`) whose extension
// names no layout is refused with those that do.
std::optional<formats::LayoutChoice> ChooseLayout(Env& env, int group, std::uint32_t id,
                                                  const std::string& text, const std::string& file,
                                                  const char* role, bool made) {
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
    if (made && !chosen.byExtension) {
      BadUsage(env, UnwritableExtension(group, id, file, "--to"));
      return std::nullopt;
    }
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

// What the input and the output are: ImageDisk files or plain images.
struct Kinds {
  bool inImd = false;
  bool outImd = false;
};

// An archive in or out goes through the disk's sectors, not a layout's bytes.
std::optional<int> ThroughDisk(Env& env, const Args& a) {
  std::error_code ec;
  DiskConvertArgs d;
  d.input = a.input;
  d.output = a.output;
  d.format = a.format;
  d.from = a.from;
  d.to = a.to;
  d.geometry = a.geometry;
  if (fs::is_regular_file(a.input, ec)) {
    d.inputKind = archives::RecogniseArchiveFile(a.input);
    d.inputImd = !d.inputKind && StartsAsImageDisk(a.input);
  }
  d.outputKind = OutputArchiveKind(a.to, a.output);
  // ImageDisk files to and from plain images go the layouts' way.
  if (!d.inputKind && !d.outputKind) return std::nullopt;
  const bool diskIn = d.inputKind || d.inputImd;
  d.outputImd = diskIn && (a.to.empty() ? imd::IsImdPath(a.output) : a.to == "imd");
  if (fs::exists(a.output, ec) && fs::equivalent(a.input, a.output, ec))
    return BadUsage(env, "the input and the output are the same file");
  if (const char holder = platform::DriveHoldingFile(a.output); holder != 0)
    return BadUsage(env, "'" + a.output + "' holds the disk in drive " + std::string(1, holder) +
                             ": itself; converting onto it would destroy that disk");
  return ConvertDisk(env, d);
}


// The input told by its content, the output by --to or its extension;
// kExitOk, else the code of the refusal said.
int TakeKinds(Env& env, const Args& a, Kinds& k) {
  const auto kind = kinds::KindOfFile(a.input);
  if (!kind) return Fail(env, CannotRead(a.input).value_or("cannot read '" + a.input + "'"));
  if (auto why = UnreadableKind(a.input, *kind)) return BadUsage(env, *why);
  k.inImd = *kind == kinds::ImageKind::ImageDisk;
  if (k.inImd && !a.from.empty() && !IsImdLayout(a.from))
    return BadUsage(env, "'" + a.input + "' is an ImageDisk file: drop --from");
  if (!k.inImd && (IsImdLayout(a.from) || (a.from.empty() && kinds::ExtensionOf(a.input) == "imd")))
    return BadUsage(env, NotImageDisk(a.input));
  if (a.to.empty())
    if (auto why = UnwritableKind(a.output)) return BadUsage(env, *why);
  k.outImd = IsImdLayout(a.to) || (a.to.empty() && kinds::ExtensionOf(a.output) == "imd");
  if (k.inImd && k.outImd) return BadUsage(env, "the input and the output are both ImageDisk files");
#ifndef SECTORIX_EMULATED_DRIVES
  if (k.inImd || k.outImd)
    return Fail(env, "this build of sectorix converts ImageDisk files only with the emulated drives");
#endif
  return kExitOk;
}

#ifdef SECTORIX_EMULATED_DRIVES
// The format the driver would find on `m` in a drive of any kind.
std::optional<std::uint32_t> FormatOfMedium(const emulator::Medium& m) {
  using emulator::DriveKind;
  emulator::FormatRules rules{DriveKind::k35HD, true, true, 0xFFFFFFFFu};
  for (DriveKind kind : {DriveKind::k35HD, DriveKind::k35DD, DriveKind::k525HD,
                         DriveKind::k525DD40, DriveKind::k8inch}) {
    rules.kind = kind;
    if (auto f = emulator::IdentifyMedium(m, rules)) return f->id;
  }
  return std::nullopt;
}
#endif

// The work of one conversion once the kinds are known.
struct Work {
  DISK_GEOMETRY g{};
  std::uint32_t tracks = 0;
  FormatArg format;
#ifdef SECTORIX_EMULATED_DRIVES
  const emulator::PhysicalFormat* physical = nullptr;
  std::optional<emulator::Medium> medium;  // of an ImageDisk input
#endif
};

// The format and its geometry; kExitOk, else the code of what was said.
int SettleFormat(Env& env, const Args& a, const Kinds& k, Work& w) {
#ifdef SECTORIX_EMULATED_DRIVES
  if (k.inImd) {
    try {
      w.medium = emulator::LoadImd(a.input);
    } catch (const imd::ImdError& e) {
      return Fail(env, e.what());
    }
  }
#endif
  std::string why;
  if (!a.format.empty()) {
    const auto format = ParseFormatArg(a.format, why);
    if (!format) return BadUsage(env, why);
    w.format = *format;
  } else {
#ifdef SECTORIX_EMULATED_DRIVES
    const auto id = k.inImd ? FormatOfMedium(*w.medium) : std::nullopt;
#else
    const std::optional<std::uint32_t> id;
#endif
    if (!id)
      return BadUsage(env, k.inImd ? "no format the driver knows fits '" + a.input +
                                         "': name the one it holds with --format"
                                   : std::string("a plain image does not say its format: give "
                                                 "--format (see 'sectorix formats --search')"));
    w.format.id = *id;
    env.err << "Format: " << FormatLabel(*id) << ", found in the ImageDisk file\n";
  }
  const auto geometry = FormatGeometry(w.format.id, ParseGeometryArg(a.geometry));
  if (!geometry)
    return BadUsage(env, "format " + FormatLabel(w.format.id) +
                             " has no geometry of its own; give --geometry C/H/SxB");
  w.g = *geometry;
  w.tracks = formats::TrackCount(w.g);
  if (formats::BytesPerTrack(w.g) == 0 || w.tracks == 0)
    return BadUsage(env, "format " + FormatLabel(w.format.id) + " has no known size");
#ifdef SECTORIX_EMULATED_DRIVES
  if (k.inImd || k.outImd) {
    w.physical = emulator::FindPhysicalFormat(w.format.id);
    if (w.physical == nullptr ||
        w.physical->TotalBytes() != std::uint64_t{w.tracks} * formats::BytesPerTrack(w.g))
      return BadUsage(env, "format " + FormatLabel(w.format.id) +
                               " has no layout of its sectors that an ImageDisk file can take");
  }
#endif
  return kExitOk;
}

void ShowSuccess() {
  ui::MessageBox box;
  box.text = "Converting completed successfully.";
  box.icon = ui::Icon::Information;
  ui::Current().ShowMessage(box);
}

int Run(Env& env, const Args& a) {
  if (const auto code = ThroughDisk(env, a)) return *code;
  std::error_code ec;
  if (!fs::is_regular_file(platform::FsPath(a.input), ec)) return BadUsage(env, "'" + a.input + "' is not a file");
  if (fs::exists(platform::FsPath(a.output), ec) && fs::equivalent(platform::FsPath(a.input), platform::FsPath(a.output), ec))
    return BadUsage(env, "the input and the output are the same file");
  // Replacing the file a drive keeps its disk in would replace that disk.
  if (const char holder = platform::DriveHoldingFile(a.output); holder != 0)
    return BadUsage(env, "'" + a.output + "' holds the disk in drive " + std::string(1, holder) +
                             ": itself; converting onto it would destroy that disk");
  Kinds k;
  if (const int code = TakeKinds(env, a, k); code != kExitOk) return code;
  Work w;
  if (const int code = SettleFormat(env, a, k, w); code != kExitOk) return code;
  const DISK_GEOMETRY& g = w.g;
  const std::uint32_t bytesPerTrack = formats::BytesPerTrack(g);

  const int group = formats::LayoutGroupFor(g);
  std::optional<formats::LayoutChoice> from, to;
  if (!k.inImd && !(from = ChooseLayout(env, group, w.format.id, a.from, a.input, "From", false)))
    return kExitUsage;
  if (!k.outImd && !(to = ChooseLayout(env, group, w.format.id, a.to, a.output, "To", true)))
    return kExitUsage;

  auto& io = platform::Io();
  Handle in(k.inImd ? INVALID_HANDLE_VALUE
                    : io.CreateFileA(a.input.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
  const std::uint64_t inputSize = fs::file_size(platform::FsPath(a.input), ec);
  if ((!k.inImd && !in.Valid()) || ec) return Fail(env, *CannotRead(a.input));

  TrackPlaces places;
  TrackSource source;
  std::vector<std::uint8_t> rawIn;
  if (k.inImd) {
#ifdef SECTORIX_EMULATED_DRIVES
    rawIn = emulator::RawFromMedium(*w.medium, *w.physical);
#endif
    source = [&rawIn, bytesPerTrack](std::uint32_t t, std::uint8_t* bytes) {
      const std::size_t at = std::size_t{t} * bytesPerTrack;
      if (at + bytesPerTrack > rawIn.size()) return TrackRead::Missing;
      std::copy_n(rawIn.begin() + static_cast<std::ptrdiff_t>(at), bytesPerTrack, bytes);
      return TrackRead::Ok;
    };
  } else {
    places = PlacesIn(g, from->Type(), w.tracks);
    // A geometry that makes the input a small part of a disk is more likely
    // a mistake than an image to fill out with zero bytes.
    if (places.end > 2 * inputSize && !a.pad)
      return BadUsage(env, "format " + FormatLabel(w.format.id) + " as " + formats::GeometryText(g) +
                               " makes an image of " + std::to_string(places.end) +
                               " bytes, more than twice the " + std::to_string(inputSize) +
                               " bytes of '" + a.input +
                               "'; check the format and --geometry, or give --pad to fill it out "
                               "with zero bytes");
    source = FileTracks(in.get(), g, places, from->Type());
  }

  // The output is made beside its name and put in its place only when it is
  // whole, so a failure half-way leaves a file of that name as it was.
  platform::ReplacingFile out;
  if (!out.Create(a.output, FILE_SHARE_READ))
    return Fail(env, CannotCreate(a.output).value_or("cannot create '" + a.output + "'"));
  std::vector<std::uint8_t> rawOut;
  TrackSink sink;
  if (k.outImd) {
    rawOut.resize(std::size_t{w.tracks} * bytesPerTrack);
    sink = [&rawOut, bytesPerTrack](std::uint32_t t, const std::uint8_t* bytes) {
      std::copy_n(bytes, bytesPerTrack, rawOut.begin() + std::size_t{t} * bytesPerTrack);
      return true;
    };
  } else {
    sink = FileSink(out.Handle(), g, to->Type());
  }
  bool missing = false;
  std::string failure = ConvertTracks(
      source, sink, k.outImd ? EveryTrack(w.tracks) : TrackOrder(to->Type(), w.tracks),
      bytesPerTrack, missing);
#ifdef SECTORIX_EMULATED_DRIVES
  if (failure.empty() && k.outImd) {
    const auto medium = emulator::MediumFromRaw(rawOut, *w.physical);
    std::vector<std::uint8_t> bytes;
    if (medium)
      bytes = imd::SerializeImd(emulator::ImdFromMedium(*medium, imd::ImdSignature(std::time(nullptr)),
                                                        a.output),
                                a.output);
    DWORD written = 0;
    if (bytes.empty() ||
        !io.WriteFile(out.Handle(), bytes.data(), static_cast<DWORD>(bytes.size()), &written) ||
        written != bytes.size())
      failure = "Failed to write to the file.";
  }
#endif
  if (failure.empty() && !out.Commit()) failure = "The file could not be accessed.";
  if (!failure.empty()) {
    out.Abandon();
    return ConvertFailed(failure);
  }

#ifdef SECTORIX_EMULATED_DRIVES
  if (k.inImd && !emulator::FitsRaw(*w.medium, *w.physical)) {
    ShowWarning("The ImageDisk file holds sectors that are missing, unreadable or outside the "
                "format - a missing or unreadable sector is 0xE5 bytes.");
    return kExitWarnings;
  }
#endif
  if (k.inImd) {
    ShowSuccess();
    return kExitOk;
  }
  if (inputSize < places.end) {
    ShowWarning("The input file is smaller than its layout - the missing tracks are zero bytes.");
  } else if (inputSize > places.end) {
    ShowWarning("The input file is bigger than its layout - some data has been ignored.");
  } else if (missing) {
    ShowWarning("The input layout does not hold every track the output needs - those tracks are "
                "zero bytes.");
  } else {
    ShowSuccess();
    return kExitOk;
  }
  return kExitWarnings;
}

Runner Define(CLI::App& app, Setup&) {
  auto args = std::make_shared<Args>();
  AddFileArg(app, "INPUT", args->input,
             "the image file to convert: a plain image, or an ImageDisk file or an archive "
             "(TeleDisk, CopyQM, extended DSK, ...), known by its content");
  AddFileArg(app, "OUTPUT", args->output, "the image file to make (an existing one is replaced)");
  app.add_option("--format", args->format,
                 "the format the images hold: a name or identifier (default for an ImageDisk "
                 "INPUT or an archive: the one it holds)")
      ->check(FormatValue())
      ->type_name("FORMAT");
  app.add_option("--from", args->from,
                 "INPUT's layout (default: from its extension; an ImageDisk file is told by its "
                 "content)")
      ->type_name("LAYOUT");
  app.add_option("--to", args->to,
                 "OUTPUT's layout, or imd for an ImageDisk file, or an archive: edsk, teledisk, "
                 "copyqm, cpcdsk (default: from its extension)")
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

const Command kConvertCommand{"convert", "convert an image file into another layout, to or from ImageDisk, or from or to an archive",
                              "sectorix convert disk.dsk disk.img --format ti-dsdd-40", false, Define};

}  // namespace sx::cli
