// The write of an image onto a floppy, with the offer to format it first.
#include <algorithm>
#include <vector>

#include "kestre/core/ti99_names.h"
#include "kestre/core/transfers.h"
#include "platform/device_buffer.h"
#include "platform/device_io.h"
#include "ti99/messages.h"
#include "ti99/ti_formats.h"
#include "ti99/volume.h"

namespace sx::kestre {
namespace {

using platform::Io;


// Appends the image's track `row` in its own order (side 1 stored from the
// last track back); what the file lacks (the user agreed) is written as
// zeros, after the bytes of a sector it holds in part.
void AppendImageTrack(ImageFileSectors& image, std::uint32_t row, std::uint32_t perTrack,
                      std::vector<std::uint8_t>& out) {
  // Sectors are numbered through the whole file: row 3 of an image with 9 sectors per track covers
  // sectors 27 to 35. The result of the read is not tested, so the end of a short file does not
  // stop the write.
  for (std::uint32_t s = 0; s < perTrack; ++s) {
    Sector sector;
    image.ReadSectorPart(row * perTrack + s, sector);
    out.insert(out.end(), sector.begin(), sector.end());
  }
}

std::string Thousands(std::int64_t n) {
  std::string digits = std::to_string(n);
  // Commas go in from the right, so an insertion does not shift the places still to come: 1234567
  // becomes 1234,567 at place 4, then 1,234,567 at place 1.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

// An image shorter than its header says: the disk would get zeros where the
// file ends, and the catalog garbage, so only the user may choose that.
bool ShortImageAccepted(const ImageInfo& info) {
  const ImageAnalysis& a = info.analysis;
  if (a.sizeStatus != kSizeUnder) return true;
  const std::int64_t missing = a.expectedBytes - a.fileLength;
  const std::string question = JoinLines(
      {"The image is " + Thousands(missing) + " bytes short: its header says " +
           Thousands(a.expectedBytes) + " bytes (" + std::to_string(info.totalSectors) +
           " sectors), the file holds " + Thousands(a.fileLength) + ".",
       "The disk would get zeros in place of the missing bytes.", "",
       "Do you want to write it all the same?"});
  return ShowTitled(kWriteCaption, question, ui::Buttons::YesNo) == ui::Answer::Yes;
}

// Whether the image's own volume header holds: without it no floppy, however
// formatted, can take the image.
bool ImageHeaderParses(const std::string& imagePath) {
  ImageFileSectors image(imagePath);
  Sector header;
  return image.ReadSector(0, header) &&
         ParseVolumeHeader(header, static_cast<std::int32_t>(kSectorBytes)).has_value();
}

}  // namespace

// Analyses the image, asks about a short one, tries the write, and on failure lets OfferFormat
// decide whether a format and a second try make sense. The short-image question stands here and
// not in WriteChecked, which runs again after a format, so the user answers it once.
bool DiskTransfers::WriteImageWithFormatOffer(const std::string& imagePath,
                                              const std::string& drive) {
  // A request left from an earlier run would otherwise bring up the abort question after the first
  // cylinder.
  layer_.ClearAbort();
  image_ = AnalyseSourceImage(imagePath);
  if (!image_) {
    ShowTitled(kWriteCaption, kBadSourceText);
    return false;
  }
  if (!ShortImageAccepted(*image_)) return false;
  view_.BringForward();
  Progress().shown = Progress().abortShown = true;
  Progress().title = kWriteTitle;
  Progress().sourceLabelsShown = true;
  view_.ClearHexDump();
  SetStatus("");
  bool written = WriteImageToDisk(imagePath, drive);
  if (!written) written = OfferFormat(imagePath, drive);
  Progress().abortShown = false;
  Update();
  return written;
}

bool DiskTransfers::OfferFormat(const std::string& imagePath, const std::string& drive) {
  // NoFormat also comes from WriteChecked and TakeImageVolume when the image itself cannot be
  // used, so the header test below must come before the question about the floppy.
  const DiskStatus status = layer_.DiskStatus();
  if (status != DiskStatus::NotTi && status != DiskStatus::Unsuitable &&
      status != DiskStatus::NoFormat)
    return false;
  // Formatting the floppy cannot mend the image's own header.
  if (!image_ || !ImageHeaderParses(imagePath)) {
    ShowTitled(kWriteCaption, kBadSourceText);
    return false;
  }
  const std::string question = JoinLines(
      {"Destination Floppy is not formatted as needed.", "Do you want to format it?"});
  // No is the user's stop, told apart from a failure as Abort is.
  if (ShowTitled(kWriteOfferCaption, question, ui::Buttons::YesNo) != ui::Answer::Yes) {
    layer_.RequestAbort();
    return false;
  }
  Formatter& formatter = view_.ShowFormatter();
  formatter.PresetFormatter(drive, *image_);
  formatter.GoFormat();
  rows_.ClearLists();
  // The retry runs WriteChecked from the start: the new floppy is checked and the overwrite
  // question is put again.
  return WriteImageToDisk(imagePath, drive);
}

bool DiskTransfers::WriteImageToDisk(const std::string& imagePath, const std::string& drive) {
  SetStatus("");
  const std::string path = layer_.DevicePath(drive);
  // A failure here leaves nothing to undo. After it, WriteChecked has many exits but they meet in
  // one place here, so the disk is closed and the extended mode ended whatever the outcome.
  if (!layer_.EnableExtendedDriver(path)) return false;
  layer_.CloseDisk();
  const bool written = WriteChecked(imagePath, path);
  layer_.CloseDisk();
  layer_.DisableExtendedDriver(path);
  return written;
}

bool DiskTransfers::WriteChecked(const std::string& imagePath, const std::string& path) {
  // Analysed anew at each try, since MatchFormats may have swapped the two formats of the last
  // result.
  image_ = AnalyseSourceImage(imagePath);
  if (!image_) {
    layer_.SetDiskStatus(DiskStatus::NoFormat);
    return false;
  }
  // A TI floppy whose header is damaged is overwritten all the same.
  if (!layer_.CheckDestinationDisk(path) && layer_.DiskStatus() != DiskStatus::BadHeader)
    return false;
  // Cleared so that a No to the question below leaves no status that would make OfferFormat
  // propose a format to a user who has just declined. MatchFormats and TakeImageVolume set a new
  // one when they fail.
  layer_.SetDiskStatus(DiskStatus::None);
  if (!MatchFormats() || !TakeImageVolume(imagePath)) return false;
  if (ShowTitled(kWriteCaption, "Are you sure you want to overwrite the destination disk?",
                 ui::Buttons::YesNo) != ui::Answer::Yes) {
    layer_.RequestAbort();
    return false;
  }
  if (!layer_.OpenDiskHandle(path, driver::OpenMode::Write)) {
    layer_.ShowLastError();
    return false;
  }
  return layer_.LockVolume(layer_.Disk()) && WriteCylinders(imagePath);
}

// Leaves the format that suits the floppy in formats[0], swapping the image's two when the second
// is the one that fits. An exact match is looked for first; then FindCompatibleFormat names the
// first or second by 1 or 2. Needs image_ to be set, as WriteChecked ensures.
bool DiskTransfers::MatchFormats() {
  const auto disk = static_cast<std::uint32_t>(layer_.DiskGeometry().MediaType);
  if (disk == image_->formats[0].identifier) return true;
  if (disk == image_->formats[1].identifier) {
    image_->SwapFormats();
    return true;
  }
  switch (FindCompatibleFormat(disk, image_->formats[0].identifier, image_->formats[1].identifier)) {
    case 1:
      return true;
    case 2:
      image_->SwapFormats();
      return true;
    default:
      layer_.SetDiskStatus(DiskStatus::Unsuitable);
      return false;
  }
}

bool DiskTransfers::TakeImageVolume(const std::string& imagePath) {
  ImageFileSectors image(imagePath);
  Sector header, index;
  const auto volume = image.ReadSector(0, header)
                          ? ParseVolumeHeader(header, static_cast<std::int32_t>(kSectorBytes))
                          : std::nullopt;
  if (!volume) {
    layer_.SetDiskStatus(DiskStatus::NoFormat);
    return false;
  }
  VolumeInfo& v = layer_.ImageVolume();
  // The whole record is copied first, because it would overwrite a file count set before it.
  v = *volume;
  view_.ShowHexDump(header);
  v.files = image.ReadSector(1, index) ? CountDirectoryEntries(index) : 0;
  rows_.ShowVolumeInfo(v);
  layer_.CloseDisk();
  return true;
}

// Writes cylinder by cylinder, putting together the two sides that the image keeps far apart. With
// 40 tracks and 2 sides, cylinder 0 takes image tracks 0 and 79, and cylinder 39 takes 39 and 40.
// On a two-headed floppy a one-sided image gets filler for side 2.
bool DiskTransfers::WriteCylinders(const std::string& imagePath) {
  ImageFileSectors image(imagePath);
  const ImageInfo& info = *image_;
  const auto perTrack = static_cast<std::uint32_t>(info.sectorsPerTrack);
  const auto tracks = static_cast<std::uint32_t>(info.tracks);
  const std::uint32_t heads = layer_.DiskGeometry().TracksPerCylinder;
  const std::uint64_t cylinderBytes = std::uint64_t{heads} * perTrack * kSectorBytes;
  std::vector<std::uint8_t> cylinder;
  const auto last = static_cast<std::uint32_t>(info.lastCylinder);
  for (std::uint32_t i = 0; i <= last; ++i) {
    cylinder.clear();
    AppendImageTrack(image, i, perTrack, cylinder);
    if (heads == 2 && info.sides == 2)
      AppendImageTrack(image, 2 * tracks - 1 - i, perTrack, cylinder);
    else if (heads == 2)
      cylinder.insert(cylinder.end(), std::size_t{perTrack} * kSectorBytes, kMissingSideFill);
    cylinder.resize(cylinderBytes);
    if (!layer_.SeekDevice(layer_.Disk(), cylinderBytes * i)) return false;
    const auto size = static_cast<std::uint32_t>(cylinder.size());
    // From memory that starts on a sector, as the unbuffered handle needs.
    platform::DeviceBuffer aligned(size);
    std::copy(cylinder.begin(), cylinder.end(), aligned.data());
    const driver::Transfer written = layer_.Disk().Write({aligned.data(), size});
    // A write that reports success but moved fewer bytes counts as a failure.
    if (!written.ok || written.done != size) {
      layer_.ShowLastError();
      ShowTitled(kFormatterTitle, BadTrackText());
      return false;
    }
    SetStatus(" Writing Track:" + std::to_string(i));
    view_.ProcessEvents();
    // Looked at between cylinders, so a stop leaves the current one written in full. The click
    // itself arrives through ProcessEvents.
    if (layer_.AbortRequested() && AbortConfirmed()) {
      SetStatus("Aborted while " + Progress().status);
      return false;
    }
    view_.BringForward();
  }
  SetStatus("Done - " + std::to_string(last + 1) + " Tracks written.");
  return true;
}

// On OK the request stays set, so a stop by the user can be told from a failure; on Cancel it is
// cleared, or the next cylinder would ask again.
bool DiskTransfers::AbortConfirmed() {
  const std::string question = std::string("Are you sure you want to abort writing to disk [OK]? ") +
                               kLineBreak;
  if (ShowTitled(kWriteCaption, question, ui::Buttons::OkCancel) == ui::Answer::Ok) return true;
  layer_.ClearAbort();
  return false;
}

}  // namespace sx::kestre
