// The emulated driver's rules for a drive, and the format the drive is in:
// the one selected, the one last found or laid down, or the one found now.
#include "emulator/drive_state.h"

namespace sx::emulator {

FormatRules EmulatedDrives::Impl::Rules(const DriveState& d) const {
  return FormatRules{d.cfg.kind, config.driverInstalled, config.driverInstalled && d.extended,
                     config.driverVersion, TiManager(d)};
}

// Within extended access begun by the TI manager.
bool EmulatedDrives::Impl::TiManager(const DriveState& d) const {
  return config.driverInstalled && d.extended && d.clientTag == kTiManagerClientTag;
}

// The media constants are the driver's own request: a program that has
// switched custom-format mode on is told about the disk in the drive with
// every format the driver knows, as within extended access.
FormatRules EmulatedDrives::Impl::DescribingRules(const DriveState& d) const {
  FormatRules rules = Rules(d);
  rules.extendedAccess = config.driverInstalled && (d.extended || d.customMode);
  return rules;
}

bool EmulatedDrives::Impl::MediumReady(const DriveState& d, DWORD& error) const {
  if (d.cfg.notReady || !d.medium || d.broken) {
    error = ERROR_NOT_READY;
    return false;
  }
  return true;
}

bool EmulatedDrives::Impl::WriteProtected(const DriveState& d) const {
  return d.cfg.writeProtected || (d.medium && d.medium->writeProtected);
}

// The record the driver describes the current format with.
MediaConstants EmulatedDrives::Impl::CurrentConstants(const DriveState& d) const {
  if (d.constants) return *d.constants;
  if (d.selected && *d.selected != kCustomFormat) {
    if (const PhysicalFormat* f = FindPhysicalFormat(*d.selected)) return ConstantsOn(d, *f);
  }
  if (d.mounted) return ConstantsOn(d, *d.mounted);
  DWORD error = 0;
  if (MediumReady(d, error)) {
    if (auto f = IdentifyMedium(*d.medium, DescribingRules(d))) return ConstantsOn(d, *f);
  }
  return MediaConstants{};
}

// As the controller is set for `f` in this drive: double density is
// 300 kbit/s in a 360 rpm drive.
MediaConstants EmulatedDrives::Impl::ConstantsOn(const DriveState& d, const PhysicalFormat& f) {
  MediaConstants c = ConstantsOf(f);
  if (f.rate == DataRate::k250 || f.rate == DataRate::k300) {
    c.dataRate = DriveRpm(d.cfg.kind) == 360 ? DataRate::k300 : DataRate::k250;
  }
  return c;
}

std::optional<PhysicalFormat> EmulatedDrives::Impl::SelectedFormat(const DriveState& d) const {
  if (!d.selected) return std::nullopt;
  if (*d.selected == kCustomFormat) {
    MediaConstants c = CurrentConstants(d);
    c.formatId = kCustomFormat;
    return FormatOf(c, d.customFirstSector);
  }
  const PhysicalFormat* f = FindPhysicalFormat(*d.selected);
  return f ? std::optional<PhysicalFormat>(*f) : std::nullopt;
}

// The format byte offsets are taken in: the selected one, else the one
// last found or laid down, else the one found now.
std::optional<PhysicalFormat> EmulatedDrives::Impl::AddressingFormat(DriveState& d,
                                                                     DWORD& error) {
  if (auto f = SelectedFormat(d)) return f;
  if (d.mounted) return d.mounted;
  if (auto f = Identify(d, false)) {
    d.mounted = f;
    return f;
  }
  error = ERROR_UNRECOGNIZED_MEDIA;
  return std::nullopt;
}

// The allowed format the disk holds, found as a driver finds it: the time
// its ID reads take is charged, those of working out a uniform format too
// when `deducing` and no format fits.
std::optional<PhysicalFormat> EmulatedDrives::Impl::Identify(DriveState& d, bool deducing) {
  std::optional<PhysicalFormat> f = IdentifyMedium(*d.medium, Rules(d));
  if (!d.clock) return f;
  for (const IdRead& read : IdentificationReads(*d.medium, Rules(d), f ? &*f : nullptr, deducing))
    ChargeIdRead(d, read.position, read.found);
  return f;
}

}  // namespace sx::emulator
