/*
 * Turns what the driver reports about drives A: and B: into short texts and shows them in list
 * boxes. In DriveSummary one geometry query per drive feeds both the rows of its format list and
 * its status, which then picks the list's message and goes into the drive's summary line. The
 * lines collected in that loop are shown together after it. BiosDriveTypesReport builds its list
 * the same way, from one BIOS code per drive.
 */
#include "diagnostics/drive_reports.h"

#include <cstdio>
#include <vector>

#include "driver/check_driver.h"
#include "driver/client.h"
#include "formats/catalog.h"
#include "platform/floppy_driver.h"
#include "ui/ui.h"

namespace sx::diagnostics {
namespace {

struct Drive {
  const char* name;
  char letter;
  std::string Path() const { return platform::DevicePath(letter); }
};
constexpr Drive kDrives[] = {{"A:", 'A'}, {"B:", 'B'}};

}  // namespace

const char* DriveStatusText(DriveStatus status) {
  switch (status) {
    case DriveStatus::NotInstalled: return "Not installed";
    case DriveStatus::ExtendedFormats: return "Extended formats supported";
    case DriveStatus::StandardOnly: return "Standard formats only";
  }
  return "Not installed";
}

DriveStatus DriveStatusOf(std::span<const DISK_GEOMETRY> geometries) {
  if (geometries.empty()) return DriveStatus::NotInstalled;
  for (const DISK_GEOMETRY& g : geometries) {
    if (platform::floppy::IsExtendedFormat(g.MediaType)) return DriveStatus::ExtendedFormats;
  }
  return DriveStatus::StandardOnly;
}

const char* BiosDriveTypeText(unsigned code) {
  static const char* const kNames[] = {"Unknown/Invalid", "5.25\" 360kB", "5.25\" 1.2MB",
                                       "3.5\" 720kB",     "3.5\" 1.44MB", "3.5\" 2.88MB"};
  // Code 5 picks the last of the six names; 6 is already out of range and falls back to entry 0.
  return code < std::size(kNames) ? kNames[code] : kNames[0];
}

std::string SummaryLine(const std::string& driveName, DriveStatus status, unsigned architecture) {
  return "Floppy Drive " + driveName + " " + DriveStatusText(status) + " (" +
         driver::ControllerKindName(architecture) + " arch)   ";
}

std::string FormatListMessage(DriveStatus status, std::size_t rows) {
  char text[96];
  // The count is cast because %u takes an unsigned int, while size_t may be wider. Even a
  // ten-digit count makes 69 characters at most, so the buffer holds either text whole.
  std::snprintf(text, sizeof text,
                status == DriveStatus::ExtendedFormats
                    ? "This drive supports %u pre-defined formats plus auto-sensing:"
                    : "This drive supports %u pre-defined formats:",
                static_cast<unsigned>(rows));
  return text;
}

void DriveSummary(std::uint32_t clientTag) {
  // The result is dropped: the lists below are shown even when the driver is missing or old.
  driver::CheckDriver(platform::DevicePath('A'));
  std::vector<std::string> summary;
  for (const Drive& drive : kDrives) {
    const std::vector<DISK_GEOMETRY> geometries = formats::QueryDriveFormats(drive.Path(), clientTag);
    formats::FormatList rows;
    formats::AddDriveEntries(rows, geometries);
    const DriveStatus status = DriveStatusOf(geometries);
    // This Client is not opened, so the request travels over a query handle of its own.
    summary.push_back(SummaryLine(drive.name, status, driver::Client(drive.Path()).ControllerKind()));

    ui::ListDialog list;
    list.caption = std::string("Drive ") + drive.name;
    list.message = FormatListMessage(status, rows.size());
    for (const formats::FormatEntry& row : rows) list.items.push_back(row.text);
    list.parent = ui::Parent::Top();
    ui::Current().ShowList(list);
  }
  ui::Current().PlaySound("SystemExit", ui::SoundKind::System);
  ui::Current().ShowList({kSummaryCaption, kSummaryMessage, summary, ui::Parent::Top()});
}

void BiosDriveTypesReport() {
  std::vector<std::string> lines;
  for (const Drive& drive : kDrives) {
    // A failed request yields code 0, so the drive is then listed as "Unknown/Invalid".
    lines.push_back(std::string("Floppy Drive ") + drive.name + " " +
                    BiosDriveTypeText(driver::Client(drive.Path()).BiosDriveType()));
  }
  ui::Current().PlaySound("SystemStart", ui::SoundKind::System);
  ui::Current().ShowList({kBiosCaption, kBiosMessage, lines, ui::Parent::Top()});
}

}  // namespace sx::diagnostics
