// ImageDisk images of the disk in a drive, through the driver's requests:
// for each track the sector IDs as the drive finds them (at the format's
// rate and encoding, else at whichever the track answers to), the data of
// each sector read by its own ID, unreadable sectors recorded as
// unavailable, and a comment saying what made the image and when; and such
// an image written back onto a disk formatted in its format.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/transfer.h"
#include "imd/imd_file.h"
#include "rescue/held_drive.h"
#include "ui/ui.h"

namespace sx::rescue {

struct ImdJob {
  DriveTarget drive;
  std::string fileName;
  // Writing: the image itself, when it was not read from `fileName` but made
  // of another kind of file (an archive of the field); `fileName` names it.
  const imd::ImdFile* image = nullptr;
  // Reading: the bytes the image is saved as, when not ImageDisk's (an
  // archive of the field); a failure throws std::runtime_error with its words.
  std::function<std::vector<std::uint8_t>(const imd::ImdFile&)> encode;
  // The program that makes the image, named in its comment ("Sectorix 2.2.0").
  std::string program;
  // The caption of the final box when the work succeeded or was cancelled.
  std::string caption;
  ui::Parent parent;
};

struct ImdResult {
  // As a transfer's: the same four ends, told in the same words.
  formats::TransferOutcome outcome = formats::TransferOutcome::Failed;
  std::uint32_t tracks = 0;         // tracks with sectors, read or written
  std::uint32_t sectors = 0;        // sectors whose data was read or written
  std::uint32_t unreadable = 0;     // reading: recorded as unavailable
  std::uint32_t unreachable = 0;    // IDs the format's places do not reach
  std::uint32_t blankTracks = 0;    // reading: tracks without any ID
  std::uint32_t leftOut = 0;        // writing: records without data
  ui::MessageBox finalMessage;      // as shown
};

// Reads the disk into an ImageDisk file, which replaces `fileName` only when
// it is whole.
ImdResult ReadImdFromDrive(const ImdJob& job);
// Writes the ImageDisk file `fileName` onto the disk, whose tracks must carry
// the image's sector IDs: nothing is written to a disk that does not.
ImdResult WriteImdToDrive(const ImdJob& job);

// The sector IDs of one track, as the drive or an image gives them.
struct TrackIds {
  std::uint8_t head = 0;
  std::uint8_t mode = 0;  // ImageDisk's: rate and FM or MFM
  std::vector<std::uint8_t> records;    // R
  std::vector<std::uint8_t> sizeCodes;  // N
};
// For each track the R that the format's first sector place there carries,
// -1 for a track without IDs. The format numbers alike every track of one
// head, mode and sector size, so a track whose lowest sector is missing
// takes the number its like tracks start at.
std::vector<int> FirstRecords(std::span<const TrackIds> tracks);

}  // namespace sx::rescue
