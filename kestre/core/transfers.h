// The two transfers kestre exists for: a TI floppy read sector by sector
// into an image file, going on past unreadable sectors and recording them,
// and an image written cylinder by cylinder onto a floppy, with the offer
// to format the floppy first when it does not suit the image. The main
// window shows the display below in its progress area.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kestre/core/formatter.h"
#include "kestre/core/image_info.h"
#include "kestre/core/ti99_names.h"
#include "ti99/drive_layer.h"

namespace sx::kestre {

inline constexpr char kReadCaption[] = "TI Read Disk";
inline constexpr char kWriteCaption[] = "TI Disk Write";
inline constexpr char kWriteOfferCaption[] = "Kestre Win - Write a Floppy";
inline constexpr char kReadTitle[] = "Read Disk";
inline constexpr char kWriteTitle[] = "Write Disk";
inline constexpr char kBadSourceText[] = "Bad source file, please inspect it.";

// What stands in an image for a sector that could not be read, and on a
// floppy's second side for an image that has none.
inline constexpr std::uint8_t kUnreadableFill = 0xBA;
inline constexpr std::uint8_t kMissingSideFill = 0xF7;

// The progress area of the main window.
struct ProgressArea {
  bool shown = false;
  std::string title = kReadTitle;  // lblReadWrite
  std::string status;  // "Doing now:"
  std::string errors;  // the unreadable sectors
  bool errorsShown = false;
  bool abortShown = false;
  bool sourceLabelsShown = false;  // "Source:" and "Destntn:"
};

// The main window, as the transfers see it.
class TransferView {
 public:
  virtual ~TransferView() = default;
  // The progress area the window shows, and the news that it changed.
  virtual ProgressArea& Progress() = 0;
  virtual void ProgressChanged() = 0;
  virtual void BringCatalogToFront() = 0;
  // Lets the window process pending events, the point where Abort is seen.
  virtual void ProcessEvents() = 0;
  // Brings the window forward and repaints it.
  virtual void BringForward() = 0;
  // The path box.
  virtual void ShowImagePath(const std::string& path) = 0;
  // The hex box: a sector shown, or emptied.
  virtual void ShowHexDump(const Sector& sector) = 0;
  virtual void ClearHexDump() = 0;
  // The formatter window, made on first use, shown.
  virtual Formatter& ShowFormatter() = 0;
};

class DiskTransfers {
 public:
  // `rows` are the lists of the main window, which the drive layer fills too.
  DiskTransfers(DriveLayer& layer, CatalogRows& rows, TransferView& view);

  const ProgressArea& Display() const { return view_.Progress(); }
  // A transfer is under way (its event processing may offer a second one).
  bool Busy() const { return busy_; }
  // The Abort button.
  void Abort() { layer_.RequestAbort(); }

  // The main window's Read and Write, each ending with "Done". False too
  // when a transfer is under way already.
  bool DiskRead(const std::string& drive, const std::string& imagePath);
  bool DiskWrite(const std::string& imagePath, const std::string& drive);

  bool ReadDiskToImage(const std::string& drive, const std::string& imagePath);
  bool WriteImageWithFormatOffer(const std::string& imagePath, const std::string& drive);
  // Leaves the drive layer's disk status set when it fails.
  bool WriteImageToDisk(const std::string& imagePath, const std::string& drive);

  // The source of the last write, once it was found to be a TI image.
  const std::optional<ImageInfo>& Image() const { return image_; }

 private:
  // The common frame of Read and Write: the areas shown, then "Done".
  bool Run(const char* label, const char* caption, const std::string& imagePath,
           const std::function<bool()>& transfer);
  bool ReadSectors(const std::string& path, const std::string& imagePath);
  // The disk's own extent, with the header's under-statement of it in
  // `warning`; a smaller volume that describes itself consistently in its
  // own extent; none (0 sectors per track), after saying why, when the
  // header cannot be the disk's.
  SectorLayout ReadExtent(std::string& warning);
  bool WriteChecked(const std::string& imagePath, const std::string& path);
  bool MatchFormats();
  bool TakeImageVolume(const std::string& imagePath);
  bool WriteCylinders(const std::string& imagePath);
  bool OfferFormat(const std::string& imagePath, const std::string& drive);
  bool AbortConfirmed();
  void SetStatus(const std::string& text);
  ProgressArea& Progress() { return view_.Progress(); }
  void Update() { view_.ProgressChanged(); }

  DriveLayer& layer_;
  CatalogRows& rows_;
  TransferView& view_;
  std::optional<ImageInfo> image_;
  bool busy_ = false;
};

}  // namespace sx::kestre
