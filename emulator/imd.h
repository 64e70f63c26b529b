// ImageDisk (.imd) files as the emulator's media: the file's tracks and
// records (imd/imd_file.h) turned into a Medium and back, and media loaded
// from and saved to such files.
#pragma once

#include <string>

#include "emulator/medium.h"
#include "imd/imd_file.h"

namespace sx::emulator {

using imd::ImdError;
using imd::ImdFile;
using imd::ImdMode;
using imd::ImdRecord;
using imd::ImdSector;
using imd::ImdTrack;
using imd::ImdRecordCompressed;
using imd::ImdRecordDataError;
using imd::ImdRecordDeleted;
using imd::ImdRecordFor;
using imd::ImdRecordHasData;
using imd::ImdSignature;
using imd::ParseImd;
using imd::SerializeImd;
using imd::kImdMaxFileBytes;
using imd::kImdMaxMediumBytes;
using imd::kImdMaxSectorBytes;
using imd::kImdMaxTrackBytes;

// The medium an ImageDisk file describes: unavailable sectors are missing,
// data-error records unreadable, deleted ones keep their mark.
Medium MediumFromImd(const ImdFile& file);
// The ImageDisk form of `medium`: uniform data fields become compressed
// records; deleted and error states are kept. Blank tracks are left out.
ImdFile ImdFromMedium(const Medium& medium, const std::string& signature,
                      const std::string& name = "image");

// Reads an .imd file; throws ImdError on a missing, bad, truncated or
// oversized file.
Medium LoadImd(const std::string& path);
// Writes `medium` to `path` through a temporary file and a rename, so that a
// failed save leaves the old file as it was; throws ImdError on failure.
void SaveImd(const Medium& medium, const std::string& path);

}  // namespace sx::emulator
