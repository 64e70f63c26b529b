// sectorix convert where a disk's sectors are more than a layout's bytes:
// from an archive of the field (TeleDisk, CopyQM, extended DSK, ...) into a
// layout, an ImageDisk file or another archive, and from a plain image into
// an archive.
#pragma once

#include <optional>
#include <string>

#include "archives/archives.h"
#include "cli/sectorix/command.h"

namespace sx::cli {

struct DiskConvertArgs {
  std::string input, output;
  std::string format;  // empty: the format the archive's tracks match
  std::string from, to;
  std::string geometry;
  std::optional<archives::ArchiveKind> inputKind;   // the input's, by its signature
  bool inputImd = false;                            // an ImageDisk file, by its signature
  std::optional<archives::ArchiveKind> outputKind;  // --to's, else the output's extension
  bool outputImd = false;                           // --to imd, or .imd, with a disk in
};

// Whether the file at `path` starts as an ImageDisk file does.
bool StartsAsImageDisk(const std::string& path);

// The archive kind `to` names, else the one the output's extension says.
std::optional<archives::ArchiveKind> OutputArchiveKind(const std::string& to,
                                                       const std::string& output);

int ConvertDisk(Env& env, const DiskConvertArgs& args);

}  // namespace sx::cli
