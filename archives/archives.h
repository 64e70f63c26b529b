// The disk archives of the field (TeleDisk, CopyQM, CPCEMU and extended DSK
// and the rest): which kind a file is, by its first bytes whatever its name,
// and the disk it holds as the tracks and records of an ImageDisk file
// (imd/imd_file.h), which carry everything an archive records of a track:
// rate and encoding, sector IDs, data, deleted marks and data errors.
// LibDsk reads and writes them in a child process (archives/contained.h),
// so that a hostile file cannot take the program down; extended DSK is
// written by the suite itself, which keeps each sector's state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "imd/imd_file.h"
#include "kinds/image_kind.h"

namespace sx::archives {

enum class ArchiveKind : std::uint8_t {
  TeleDisk,
  CopyQm,
  CpcDsk,
  ExtendedDsk,
  ApriDisk,
  Qrst,
  Ldbs,
  Sap,
  Ydsk,
};

struct ArchiveFormat {
  ArchiveKind kind;
  kinds::ImageKind imageKind;  // the kind its signature is in kinds/' table
  const char* name;       // for command lines: "teledisk"
  const char* title;      // for people: "TeleDisk"
  const char* libdskType; // LibDsk's driver name
  const char* extension;  // taken as this kind when writing; "" where ambiguous
  bool writable;          // the suite writes it (and a peer reads it back)
};

// Every kind, in the order above.
std::span<const ArchiveFormat> ArchiveFormats();
const ArchiveFormat& FormatOf(ArchiveKind kind);
// The kind by its command-line name or its extension, in any case.
std::optional<ArchiveKind> ArchiveKindNamed(std::string_view name);
// The kind a file to be written is by its extension, where that extension
// names no other kind of image (".dsk" is also a TI-99/4A image).
std::optional<ArchiveKind> ArchiveKindForFile(std::string_view path);
// "teledisk, copyqm, ...": the names of the kinds the suite writes.
std::string WritableArchiveNames();

// The archive an image kind is; nothing for the kinds that are none of
// these (plain images, ImageDisk files, HFE, ...).
std::optional<ArchiveKind> ArchiveOfKind(kinds::ImageKind kind);
// The kind the first bytes of a file say it is (kinds::KindOfHead); nothing
// for a file without an archive's signature (raw images, ImageDisk files).
std::optional<ArchiveKind> RecogniseArchive(std::span<const std::uint8_t> head);
// The same for the file at `path`; nothing when it cannot be read.
std::optional<ArchiveKind> RecogniseArchiveFile(const std::string& path);

// An archive that cannot be read or written, with what went wrong in words
// that name the file.
class ArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whether this build reads and writes archives through LibDsk (not on
// Windows, whose toolchain has no LibDsk).
bool LibDskAvailable();
// What a command says of an archive in a build without LibDsk.
std::string NoLibDskText(const std::string& path, ArchiveKind kind);

// The bounds LibDsk works within, and what the child may hand back.
struct Containment {
  unsigned wallSeconds = 60;
  unsigned cpuSeconds = 30;
  std::uint64_t memoryBytes = std::uint64_t{512} << 20;
  std::uint64_t fileBytes = std::uint64_t{64} << 20;  // files it writes (decompression)
};

// The disk the archive at `path` holds, read by LibDsk in a child process
// and checked against ImageDisk's bounds; throws ArchiveError.
imd::ImdFile ReadArchive(const std::string& path, ArchiveKind kind, const Containment& limits = {});
// The bytes of `disk` as an archive of `kind` (a writable one); throws
// ArchiveError.
std::vector<std::uint8_t> ArchiveBytes(const imd::ImdFile& disk, ArchiveKind kind,
                                       const std::string& creator,
                                       const Containment& limits = {});
// How many sectors of `disk` an archive of `kind` cannot keep as they are:
// data errors and sectors without data, which LibDsk's writers cannot mark.
std::uint32_t SectorStatesLost(const imd::ImdFile& disk, ArchiveKind kind);

// Extended DSK, written by the suite: every track's rate and encoding, its
// sector IDs in rotation order, and each sector's state in the controller's
// status bytes (a data error, a deleted mark, no data field).
std::vector<std::uint8_t> SerializeEdsk(const imd::ImdFile& disk, const std::string& creator);

}  // namespace sx::archives
