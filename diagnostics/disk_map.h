// Get disk map: for every cylinder and head, the sector IDs the controller
// finds under each data rate and recording method, one text line per attempt
// that found any, in a map file (".sxm") for the maker. Nothing reads the
// file back; this is its only definition.
//
// Map file: single-byte text, every line ended by one 0x0A byte.
//   Sectorix Wizard v2.2c                  (the calling program's line)
//   Sectorix Driver v02.02.0003            (or "Sectorix Driver - unknown")
//   AS D04 #53 H2                          (architecture, BIOS type, cylinders, heads)
//   c00h00x00MFM C00 H00 R{01 02 ... 12} N02
//   c05h01 - Nothing found
//   ERROR: Scanning aborted.               (only when the scan stopped early)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "driver/requests.h"
#include "ui/ui.h"

namespace sx::diagnostics {

inline constexpr const char* kMapFileDefault = "Disk.sxm";
inline constexpr const char* kMapDialogMessage = "Choose an Sectorix Map Filename";
inline constexpr const char* kMapWildcard = "Sectorix Map files (*.sxm)|*.sxm|All files (*.*)|*.*";
inline constexpr const char* kMapCaption = "Get Disk Map";
inline constexpr const char* kMapSucceeded = "Reading the disk map succeeded.";
inline constexpr const char* kMapFailed = "Reading the disk map terminated with errors.";
inline constexpr const char* kMapNothingFound = "Nothing was found on any track of the disk.";
// Followed by the system's text for the error.
inline constexpr const char* kMapWriteFailed = "The map file could not be written: ";
inline constexpr const char* kMapWriteStopped = "\n\nThe scan was stopped.";
inline constexpr const char* kMapCreateCaption = "Error Creating Disk Map";
inline constexpr const char* kMapCreateText = "Unable to overwrite the map file.";
inline constexpr const char* kMapStopQuestion = "Are you sure you want to stop?";
inline constexpr const char* kMapAborted = "ERROR: Scanning aborted.";
// Room for IDs in one read: more than any track holds.
inline constexpr unsigned kMapIdRoom = 37;

// ---- Texts of the map file --------------------------------------------------

// "Sectorix Driver v02.02.0003", or "Sectorix Driver - unknown" without one.
std::string DriverVersionLine(const std::optional<driver::DriverVersion>& version);
// "AS D04 #53 H2": architecture letter, BIOS type, cylinders scanned, heads.
std::string ScanHeaderLine(unsigned controllerKind, unsigned biosType, unsigned cylinders,
                           unsigned heads);
// "c00h00x02MFM " (the position scanned, the rate code, the method).
std::string TrackLinePrefix(unsigned cylinder, unsigned head, unsigned dataRate,
                            driver::Encoding encoding);
// "c05h01 - Nothing found".
std::string NothingFoundLine(unsigned cylinder, unsigned head);
// The IDs of one line. Consecutive IDs with the same C, H and N form one
// item with their R in braces: "C00 H00 R{01 02 03} N02 "; any other ID is
// an item of its own: "C00 H00 R04 N03 ". Every item ends with a space.
std::string IdItems(std::span<const driver::SectorId> ids);

// The last cylinder the scan reaches: three beyond the format's, kept
// within what one byte addresses.
unsigned ScanLastCylinder(std::uint8_t formatLastCylinder);

// ---- The scan -----------------------------------------------------------------

struct DiskMapOptions {
  // The file's first line: the calling program and its version.
  std::string programLine;
  std::string devicePath;  // "\\.\A:"
  std::string driveName;   // "A:", in the progress and question captions
  std::string file;        // the map file, created or replaced
  bool slowStepRate = false;
  // The window that asks whether to stop (the diagnostics page).
  ui::Parent parent;
};

enum class DiskMapOutcome {
  NoFile,        // the file could not be created; the driver was not touched
  Succeeded,     // every cylinder scanned, the driver switches put back
  Errors,        // stopped by the user or the driver, the file not written,
                 // or a switch not put back
  NothingFound,  // every cylinder scanned, and no track had an ID
};

// Creates the file, prepares the driver, scans under a progress window whose
// stop is taken between cylinders, puts the driver back and shows the final
// box. Every line goes straight to the file, so a scan cut short keeps every
// finished track; the file replaces an earlier one of its name when the scan
// ends, and not at all when it could not be written (which stops the scan).
DiskMapOutcome WriteDiskMap(const DiskMapOptions& options);

// Get disk map: the save dialog offering `mapFile` (updated to the file
// chosen), then WriteDiskMap of `options` into that file. Cancelling the
// dialog does nothing at all.
void GetDiskMap(DiskMapOptions options, std::string& mapFile);

}  // namespace sx::diagnostics
