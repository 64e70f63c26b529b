// sectorix convert through a disk's sectors: the input read as the disk it
// holds (an archive through LibDsk, a plain image through its format and
// layout), the output written from that disk.
#include "cli/sectorix/convert_disks.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

#include "cli/archives/disks.h"
#include "cli/common.h"
#include "cli/sectorix/access.h"
#include "cli/sectorix/names.h"
#include "formats/catalog.h"
#include "formats/layouts.h"
#include "formats/transfer.h"
#include "platform/device_io.h"
#include "platform/replacing_file.h"
#include "platform/whole_file.h"

namespace sx::cli {
namespace {

using archives::ArchiveError;
using archives::FormatOf;

// What was said, ending the run with its code.
struct Said {
  // ConvertDisk returns this unchanged. It is set from what Fail or BadUsage returned, so the
  // message is already out by the time this is thrown and nothing more is printed for it.
  int code;
};

// What a run found on its way, said in the final box.
struct Notes {
  std::vector<std::string> warnings;
  // A count of zero adds nothing, so callers pass their counts unchecked. With n = 1 the line
  // reads "1 sector ...", with n = 3 "3 sectors ...". Each line kept here also turns the exit code
  // into kExitWarnings at the end of ConvertDisk.
  void Add(std::uint32_t n, const std::string& one, const std::string& many) {
    if (n) warnings.push_back(std::to_string(n) + " " + (n == 1 ? one : many));
  }
};

// Goes into an ImageDisk file whose comment is empty, and into each archive that is written.
std::string Creator() { return "Sectorix"; }

// Writes through a ReplacingFile, which takes effect only with Commit. The result says only
// whether it worked; finding the reason is left to WriteBytes.
bool WriteWhole(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  platform::ReplacingFile out;
  if (!out.Create(path, FILE_SHARE_READ)) return false;
  DWORD done = 0;
  // Empty content skips the write and still commits, giving an empty file. A write that succeeds
  // but reports fewer bytes than asked for counts as a failure.
  if (!bytes.empty() &&
      (!platform::Io().WriteFile(out.Handle(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                 &done) ||
       done != bytes.size())) {
    out.Abandon();
    return false;
  }
  return out.Commit();
}

// The layout named by `text`, else the one the file's extension asks for.
formats::LayoutChoice LayoutOf(Env& env, int group, std::uint32_t id, const std::string& text,
                               const std::string& file, const char* role) {
  // A layout given by name is final: one that does not parse ends the run as bad usage instead of
  // falling back on the extension.
  if (!text.empty()) {
    std::string why;
    const auto named = ParseLayoutArg(group, text, why);
    if (!named) throw Said{BadUsage(env, why)};
    return formats::LayoutChoice(group, *named);
  }
  // With no name given the choice is a guess from the file name, so it is reported on the error
  // stream together with what it rests on.
  const formats::LayoutFromName chosen = formats::LayoutForFile(group, id, file);
  env.err << role << ": " << LayoutLabel(group, chosen.index)
          << (chosen.byExtension ? ", from the file's extension" : ", the standard image") << "\n";
  return formats::LayoutChoice(group, chosen.index);
}

// Both directions get their geometry here. A geometry whose track size or track count is zero is
// refused like a missing one, so the callers can size buffers and loop over tracks without
// checking again.
DISK_GEOMETRY GeometryOf(Env& env, std::uint32_t id, const std::string& given) {
  const auto g = FormatGeometry(id, ParseGeometryArg(given));
  if (!g || formats::BytesPerTrack(*g) == 0 || formats::TrackCount(*g) == 0)
    throw Said{BadUsage(env, "format " + FormatLabel(id) +
                                 " has no geometry of its own; give --geometry C/H/SxB")};
  return *g;
}

// The plain image's bytes in the standard order of its format, through its
// layout.
std::vector<std::uint8_t> StandardBytes(Env& env, const DiskConvertArgs& a, std::uint32_t id) {
  const auto g = GeometryOf(env, id, a.geometry);
  // The geometry has to come first: it decides the layout group, and a layout name or index has
  // meaning only within its group.
  const auto from = LayoutOf(env, formats::LayoutGroupFor(g), id, a.from, a.input, "From");
  // Asked before opening, so that an unreadable input is refused with its own reason and not with
  // the general message about the layout below.
  if (auto why = CannotRead(a.input)) throw Said{Fail(env, *why)};
  // The layout's reader takes a file; the image is read from one, track by track.
  auto& io = platform::Io();
  HANDLE in = io.CreateFileA(a.input.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL);
  const std::uint32_t tracks = formats::TrackCount(g), perTrack = formats::BytesPerTrack(g);
  // One slot per disk track, in disk order. With 160 tracks of 9216 bytes this is 1,474,560 bytes,
  // and track 3 starts at 27,648. A track that no place in the file maps to stays zero.
  std::vector<std::uint8_t> standard(std::size_t{tracks} * perTrack, 0);
  // Either value means that the file did not open. The loop is then skipped, and the run ends with
  // the same message as a failed read.
  bool ok = in != INVALID_HANDLE_VALUE && in != nullptr;
  // n counts places in the file and t is the disk track stored there. A place whose t lies beyond
  // the disk is passed over, which also keeps the write inside the buffer. The first track that
  // fails ends the loop through ok.
  for (std::uint32_t n = 0; ok && n < formats::FileTrackCount(from.Type(), tracks); ++n) {
    const std::uint32_t t = formats::DiskTrackFor(from.Type(), n, tracks);
    if (t >= tracks) continue;
    ok = formats::LayoutReader(in, g, from.Type(), t, standard.data() + std::size_t{t} * perTrack,
                               perTrack)
             .ok;
  }
  // Closed ahead of the throw below, which would otherwise leave the handle open.
  if (in != INVALID_HANDLE_VALUE && in != nullptr) io.CloseHandle(in);
  if (!ok)
    throw Said{Fail(env, "'" + a.input + "' could not be read in layout " +
                             LayoutLabel(from.Group(), from.Index()))};
  return standard;
}

// The disk the input holds.
imd::ImdFile InputDisk(Env& env, const DiskConvertArgs& a) {
  // The three kinds of input are tried in this order: archive, ImageDisk file, plain image. Only
  // the last needs --format, since a plain image is read by the geometry of a named format.
  if (a.inputKind) {
    imd::ImdFile disk = archive::ReadArchiveDisk(a.input, *a.inputKind);
    env.err << "From: " << FormatOf(*a.inputKind).title << " archive, "
            << archive::DiskDescription(disk) << "\n";
    return disk;
  }
  if (a.inputImd) {
    // The size limit stops a huge file from being loaded whole, and exceeding it gets a message of
    // its own below.
    const platform::Result<std::string> text =
        platform::ReadWholeFile(a.input, imd::kImdMaxFileBytes);
    if (text.code() == platform::kFileTooLarge)
      throw Said{Fail(env, "'" + a.input + "' is larger than an ImageDisk file of a floppy")};
    if (!text) throw Said{Fail(env, "'" + a.input + "': " + text.text())};
    imd::ImdFile disk = imd::ParseImd(
        std::span(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()), a.input);
    env.err << "From: ImageDisk file, " << archive::DiskDescription(disk) << "\n";
    return disk;
  }
  if (a.format.empty())
    throw Said{BadUsage(env, "'" + a.input + "' is a plain image: name its format with --format")};
  std::string why;
  const auto format = ParseFormatArg(a.format, why);
  if (!format) throw Said{BadUsage(env, why)};
  return archive::DiskOfRaw(StandardBytes(env, a, format->id), format->id);
}

// The format the disk is laid out in: named, else the first of the catalog
// its tracks match, said.
FormatArg DiskFormat(Env& env, const DiskConvertArgs& a, const imd::ImdFile& disk) {
  std::string why;
  // A named format is taken as it is, without comparing it with the disk's tracks. WriteLayout
  // then reports the sectors that are missing or left over.
  if (!a.format.empty()) {
    auto named = ParseFormatArg(a.format, why);
    if (!named) throw Said{BadUsage(env, why)};
    return *named;
  }
  // Several formats can fit the same tracks. The first one is used, and with three matches the
  // message adds "2 more fit".
  const std::vector<std::uint32_t> found = archive::MatchingFormats(disk);
  if (found.empty())
    throw Said{Fail(env, "'" + a.input + "' holds " + archive::DiskDescription(disk) +
                             ", which no format of the catalog lays out so; name the format with "
                             "--format, or convert it into an ImageDisk file (.imd), which keeps "
                             "any disk")};
  env.err << "Format: " << FormatLabel(found.front())
          << (a.inputKind ? ", found in the archive" : ", found in the ImageDisk file");
  if (found.size() > 1) env.err << " (" << found.size() - 1 << " more fit; --format chooses)";
  env.err << "\n";
  return FormatArg{found.front(), 0};
}

// The output as a plain image in a layout of the disk's format.
int WriteLayout(Env& env, const DiskConvertArgs& a, const imd::ImdFile& disk, Notes& notes) {
  const auto format = DiskFormat(env, a, disk);
  const auto g = GeometryOf(env, format.id, a.geometry);
  const auto to = LayoutOf(env, formats::LayoutGroupFor(g), format.id, a.to, a.output, "To");
  // Puts the disk's sectors in the order of the format and counts what did not fit. The three
  // counts become warnings and do not stop the conversion.
  const archive::RawImage raw = archive::RawOfDisk(disk, format.id);
  notes.Add(raw.missing, "sector of the format is not in the file - it is 0xE5 bytes.",
            "sectors of the format are not in the file - they are 0xE5 bytes.");
  notes.Add(raw.dataErrors, "sector is recorded with a data error - its data is as recorded.",
            "sectors are recorded with data errors - their data is as recorded.");
  notes.Add(raw.extra, "sector of the file lies outside the format and is left out.",
            "sectors of the file lie outside the format and are left out.");

  const std::uint32_t tracks = formats::TrackCount(g), perTrack = formats::BytesPerTrack(g);
  // The loop below reads perTrack bytes at t * perTrack for each track, so a shorter buffer would
  // be read past its end. The check stands before Create, so a refusal leaves the output
  // untouched.
  if (raw.bytes.size() < std::size_t{tracks} * perTrack)
    return Fail(env, "format " + FormatLabel(format.id) + " does not lay its tracks out as " +
                         formats::GeometryText(g) + " says");
  platform::ReplacingFile out;
  if (!out.Create(a.output, FILE_SHARE_READ))
    return Fail(env, CannotCreate(a.output).value_or("cannot create '" + a.output + "'"));
  // Mirrors the loop in StandardBytes: n runs in file order, while the data is taken from the
  // place of disk track t.
  for (std::uint32_t n = 0; n < formats::FileTrackCount(to.Type(), tracks); ++n) {
    const std::uint32_t t = formats::DiskTrackFor(to.Type(), n, tracks);
    if (t >= tracks) continue;
    const auto w = formats::LayoutWriter(out.Handle(), g, to.Type(), t, 0,
                                         raw.bytes.data() + std::size_t{t} * perTrack, perTrack);
    // The writer has to account for the whole track; a partly written one fails even if ok is set.
    // The new file is then abandoned, never committed.
    if (!w.ok || w.accounted != perTrack) {
      out.Abandon();
      ui::Refusal("Converting Failed", std::string("Failed to write to the file.") +
                                           formats::kAbandonedTail);
      return kExitFailed;
    }
  }
  // Until this succeeds the output is not in place, so a failure here fails the conversion even
  // though all tracks were written.
  if (!out.Commit()) {
    ui::Refusal("Converting Failed",
                std::string("The file could not be accessed.") + formats::kAbandonedTail);
    return kExitFailed;
  }
  return kExitOk;
}

// Looks for a reason only after the write has failed. If CannotCreate finds none, the general
// message is used.
int WriteBytes(Env& env, const DiskConvertArgs& a, const std::vector<std::uint8_t>& bytes) {
  if (WriteWhole(a.output, bytes)) return kExitOk;
  return Fail(env, CannotCreate(a.output).value_or("cannot write '" + a.output + "'"));
}

// ImageDisk output is decided first, then a plain layout when no archive kind is set, and last the
// archive. Only the layout needs a format; the other two are written from the disk as it was read.
int WriteOutput(Env& env, const DiskConvertArgs& a, const imd::ImdFile& disk, Notes& notes) {
  if (a.outputImd) {
    // A copy, because the disk is const here. The signature is made anew with the current time,
    // while a comment that came with the input is kept.
    imd::ImdFile file = disk;
    file.signature = imd::ImdSignature(std::time(nullptr));
    if (file.comment.empty()) file.comment = Creator();
    return WriteBytes(env, a, imd::SerializeImd(file, a.output));
  }
  if (!a.outputKind) return WriteLayout(env, a, disk, notes);
  const archives::ArchiveFormat& f = FormatOf(*a.outputKind);
  env.err << "To: " << f.title << " archive\n";
  // Counted before writing, since the written archive no longer shows which sectors were bad or
  // empty. A count of zero adds no warning.
  notes.Add(archives::SectorStatesLost(disk, *a.outputKind),
            std::string("sector is bad or holds no data, which ") + f.title +
                " through LibDsk does not record - it is written as an ordinary sector.",
            std::string("sectors are bad or hold no data, which ") + f.title +
                " through LibDsk does not record - they are written as ordinary sectors.");
  return WriteBytes(env, a, archives::ArchiveBytes(disk, *a.outputKind, Creator()));
}

// Reached only after a successful write. Warnings change the caption and icon and are listed one
// to a line, in the order they were added.
void ShowEnd(const Notes& notes) {
  ui::MessageBox box;
  if (notes.warnings.empty()) {
    box.text = "Converting completed successfully.";
    box.icon = ui::Icon::Information;
  } else {
    box.caption = "Converting Completed with Warnings";
    for (const std::string& w : notes.warnings) box.text += w + "\n";
    box.text += formats::kWarningTail;
    box.icon = ui::Icon::Exclamation;
  }
  ui::Current().ShowMessage(box);
}

}  // namespace

// A file shorter than four bytes fails the read and gives false, as does one that cannot be
// opened.
bool StartsAsImageDisk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  return in.read(head, 4) && std::string_view(head, 4) == "IMD ";
}

// A non-empty `to` decides alone: if it names no archive kind, the output's extension is not tried
// in its place.
std::optional<archives::ArchiveKind> OutputArchiveKind(const std::string& to,
                                                       const std::string& output) {
  if (!to.empty()) return archives::ArchiveKindNamed(to);
  return archives::ArchiveKindForFile(output);
}

// Runs the whole conversion and turns each outcome into an exit code. An archive kind that cannot
// be written is refused before the input is read. The helpers below leave through Said once they
// have spoken, while archive and ImageDisk errors still carry their text and are reported here.
int ConvertDisk(Env& env, const DiskConvertArgs& a) {
  if (a.outputKind && !FormatOf(*a.outputKind).writable)
    return BadUsage(env, std::string("Sectorix does not write ") +
                             FormatOf(*a.outputKind).title + " archives; it writes " +
                             archives::WritableArchiveNames() + ", and imd");
  try {
    const auto disk = InputDisk(env, a);
    Notes notes;
    const int code = WriteOutput(env, a, disk, notes);
    // Whatever failed has already been reported, so the closing box is not shown on top of it.
    if (code != kExitOk) return code;
    ShowEnd(notes);
    return notes.warnings.empty() ? kExitOk : kExitWarnings;
  } catch (const Said& said) {
    return said.code;
  } catch (const ArchiveError& e) {
    return Fail(env, e.what());
  } catch (const imd::ImdError& e) {
    return Fail(env, e.what());
  }
}

}  // namespace sx::cli
