/*
 * Asks for the driver's version once and turns the answer into one of three results, with a notice
 * for the two that limit the user. A request without a reply counts as a missing driver, whatever
 * made it fail, so a drive that cannot be opened leads to the same notice.
 */
#include "driver/check_driver.h"

#include "driver/requests.h"
#include "ui/ui.h"

namespace sx::driver {

const char* const kNoDriverCaption = "No Sectorix Driver";
const char* const kNoDriverText =
    "The Sectorix driver is not installed correctly.\n\n"
    "• The Sectorix driver replaces the \"FLOPPY DISK DRIVE\" driver - NOT\n"
    "the \"Floppy disk controller\" - YOU HAVE BEEN WARNED.\n\n"
    "• The Corvane driver replaces the \"Floppy disk controller\".\n\n"
    "• Full instructions are included in the User Guide.\n\n"
    "You will only be able to use DOS-format disks.\n\n"
    "If you want access to the full range of formats supported by Sectorix\n"
    "please install the latest driver correctly.";
const char* const kOldDriverCaption = "Old Sectorix Driver";
const char* const kOldDriverText =
    "The Sectorix driver you are using is out-of-date.\n\n"
    "If you want access to the extended range of formats\n"
    "supported by Sectorix please install the latest driver.";

DriverCheck CheckDriver(const std::string& path) {
  const std::optional<DriverVersion> version = GetDriverVersion(path);
  if (!version) {
    ui::Notice(kNoDriverCaption, kNoDriverText);
    return DriverCheck::Missing;
  }
  // The comparison is strict: a driver at exactly kMinimumDriverVersion is current and gets no
  // notice.
  if (*version < kMinimumDriverVersion) {
    ui::Notice(kOldDriverCaption, kOldDriverText);
    return DriverCheck::Old;
  }
  return DriverCheck::Current;
}

}  // namespace sx::driver
