#include "emulator/identify.h"

#include <algorithm>

#include "emulator/requests.h"

namespace sx::emulator {

namespace {

bool IsTiFormat(std::uint32_t id) { return id >= 0x0F109940u && id <= 0x0F10995Fu; }

bool TrackMatches(const Track* t, const PhysicalFormat& f, std::uint16_t cylinder,
                  std::uint8_t head) {
  if (t == nullptr || t->Blank()) return false;
  const TrackLayout layout = LayoutOf(f, cylinder, head);
  if (!SameDensity(t->rate, f.rate) || t->encoding != layout.encoding) return false;
  if (t->sectors.size() != layout.sectorNumbers.size()) return false;
  for (std::uint8_t r : layout.sectorNumbers) {
    const Sector* s = t->FindRecord(r);
    if (s == nullptr || s->sizeCode != layout.sizeCode) return false;
  }
  return true;
}

}  // namespace

bool FormatAllowed(const FormatRules& rules, const PhysicalFormat& format) {
  if (!DriveCanHandle(rules.kind, format)) return false;
  if (!format.Extended()) return true;
  if (!rules.driverInstalled || !rules.extendedAccess) return false;
  if (IsTiFormat(format.id) && rules.driverVersion < kTiDriverVersion) return false;
  return true;
}

std::vector<PhysicalFormat> AllowedFormats(const FormatRules& rules) {
  std::vector<PhysicalFormat> out;
  for (const PhysicalFormat& f : PhysicalFormats()) {
    if (FormatAllowed(rules, f)) out.push_back(f);
  }
  return out;
}

bool SameDensity(DataRate a, DataRate b) {
  auto dd = [](DataRate r) { return r == DataRate::k250 || r == DataRate::k300; };
  return a == b || (dd(a) && dd(b));
}

bool MediumMatches(const Medium& medium, const PhysicalFormat& f) {
  if (f.cylinders == 0 || f.heads == 0) return false;
  if (medium.Cylinders() != f.cylinders || medium.Heads() > f.heads) return false;
  const std::uint16_t last = static_cast<std::uint16_t>(f.cylinders - 1);
  for (std::uint8_t h = 0; h < f.heads; ++h) {
    if (!TrackMatches(medium.FindTrack(0, h), f, 0, h)) return false;
    if (!TrackMatches(medium.FindTrack(last, h), f, last, h)) return false;
  }
  return true;
}

std::optional<PhysicalFormat> IdentifyMedium(const Medium& medium, const FormatRules& rules) {
  if (medium.Blank()) return std::nullopt;
  if (const PhysicalFormat* own = FindPhysicalFormat(medium.formatId);
      own != nullptr && FormatAllowed(rules, *own) && MediumMatches(medium, *own)) {
    return *own;
  }
  for (const PhysicalFormat& f : PhysicalFormats()) {
    if (FormatAllowed(rules, f) && MediumMatches(medium, f)) return f;
  }
  return std::nullopt;
}

}  // namespace sx::emulator
