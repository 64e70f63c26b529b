/*
 * Decides which catalog formats a drive may use under given rules, and which of them a medium
 * carries, by comparing recorded tracks with the layout each format prescribes. FormatAllowed is
 * the gate for the rest: IdentifyMedium pairs it with MediumMatches, and the controller settings
 * to try come from the formats it lets through. When no catalog format fits, a uniform one can be
 * worked out from the tracks themselves. IdentificationReads takes the outcome and lists the ID
 * reads it would have cost. Nothing here keeps state between calls.
 */
#include "emulator/identify.h"

#include <algorithm>
#include <utility>

#include "emulator/requests.h"

namespace sx::emulator {

namespace {

using platform::floppy::IsTiFormat;

bool TrackMatches(const Track* t, const PhysicalFormat& f, std::uint16_t cylinder,
                  std::uint8_t head) {
  if (t == nullptr || t->Blank()) return false;
  const TrackLayout layout = LayoutOf(f, cylinder, head);
  if (!SameDensity(t->rate, f.rate) || t->encoding != layout.encoding) return false;
  // With the counts equal, finding each number of the layout below also rules out additional
  // sectors.
  if (t->sectors.size() != layout.sectorNumbers.size()) return false;
  // Each sector by its own size: a tail sector is shorter than the rest.
  for (std::size_t i = 0; i < layout.sectorNumbers.size(); ++i) {
    const Sector* s = t->FindRecord(layout.sectorNumbers[i]);
    if (s == nullptr || s->sizeCode != layout.sizeCodes[i]) return false;
  }
  return true;
}

bool HasIds(const Track* t) { return t != nullptr && !t->Blank(); }

bool Readable(const Track* t, DataRate rate, Encoding encoding) {
  return HasIds(t) && SameDensity(t->rate, rate) && t->encoding == encoding;
}

// The controller settings a driver tries a disk at: each density and
// encoding of the allowed formats once, in the formats' order.
std::vector<std::pair<DataRate, Encoding>> Settings(const FormatRules& rules) {
  std::vector<std::pair<DataRate, Encoding>> settings;
  for (const PhysicalFormat& f : AllowedFormats(rules)) {
    const bool known = std::any_of(settings.begin(), settings.end(), [&](const auto& s) {
      // Rates of one density share an entry, kept with the rate met first: MFM at 250 and then at
      // 300 kbit/s gives one setting, while FM at 250 gives another.
      return SameDensity(s.first, f.rate) && s.second == f.encoding;
    });
    if (!known) settings.emplace_back(f.rate, f.encoding);
  }
  return settings;
}

}  // namespace

bool FormatAllowed(const FormatRules& rules, const PhysicalFormat& format) {
  if (!DriveCanHandle(rules.kind, format)) return false;
  // Formats that are not extended need only a drive that handles them; the driver, access and
  // version checks below never apply to them.
  if (!format.Extended()) return true;
  if (!rules.driverInstalled || !rules.extendedAccess) return false;
  if (IsTiFormat(format.id) && DriverVersion{rules.driverVersion} < kMinimumDriverVersion) return false;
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

bool MediumMatches(const Medium& medium, const PhysicalFormat& f, DriveKind kind) {
  // Without this, zero cylinders would make the last cylinder wrap round to 65535.
  if (f.cylinders == 0 || f.heads == 0) return false;
  const std::uint16_t last = static_cast<std::uint16_t>(f.cylinders - 1);
  const auto first = MediumTrackAt(kind, medium.wideTracks, HeadPosition(kind, f, 0));
  const auto end = MediumTrackAt(kind, medium.wideTracks, HeadPosition(kind, f, last));
  if (!first || !end) return false;
  // Cylinders that meet one track twice (a narrow format over wide tracks)
  // read no disk whole.
  if (f.cylinders > 1 && MediumTrackAt(kind, medium.wideTracks, HeadPosition(kind, f, 1)) == first)
    return false;
  // The medium must end exactly at the format's last track: if that is track 79, it needs 80
  // cylinders. Too few heads are not refused here but in the loop below, where a missing track
  // matches nothing.
  if (medium.Cylinders() != *end + 1 || medium.Heads() > f.heads) return false;
  for (std::uint8_t h = 0; h < f.heads; ++h) {
    if (!TrackMatches(medium.FindTrack(*first, h), f, 0, h)) return false;
    if (!TrackMatches(medium.FindTrack(*end, h), f, last, h)) return false;
  }
  return true;
}

std::optional<PhysicalFormat> IdentifyMedium(const Medium& medium, const FormatRules& rules) {
  if (medium.Blank()) return std::nullopt;
  // The identifier stored with the medium is only a first candidate; it has to be allowed and fit
  // the tracks like any other.
  if (const PhysicalFormat* own = FindPhysicalFormat(medium.formatId);
      own != nullptr && FormatAllowed(rules, *own) && MediumMatches(medium, *own, rules.kind)) {
    return *own;
  }
  // A 40/2/16x256 disk numbered from 0 is a TI-99/4A disk to the TI manager,
  // a Timex one to everybody else.
  if (rules.preferTi) {
    for (const PhysicalFormat& f : PhysicalFormats()) {
      if (IsTiFormat(f.id) && FormatAllowed(rules, f) && MediumMatches(medium, f, rules.kind)) return f;
    }
  }
  // The first fit wins, so the catalog's order decides between formats with the same layout.
  for (const PhysicalFormat& f : PhysicalFormats()) {
    if (FormatAllowed(rules, f) && MediumMatches(medium, f, rules.kind)) return f;
  }
  return std::nullopt;
}

std::optional<PhysicalFormat> DeduceUniformFormat(const Medium& medium, DriveKind kind) {
  const std::uint16_t cylinders = medium.Cylinders();
  const std::uint8_t heads = medium.Heads();
  const Track* first = medium.FindTrack(0, 0);
  // Taking the first sector's size below needs a track that has sectors.
  if (cylinders == 0 || first == nullptr || first->Blank()) return std::nullopt;

  PhysicalFormat f;
  f.id = kCustomFormat;
  f.cylinders = cylinders;
  f.heads = heads;
  // A count above 255 is cut short here, 300 becoming 44, but the check of the real count below
  // returns before the value is used.
  f.sectors = static_cast<std::uint8_t>(first->sectors.size());
  f.sizeCode = first->sectors.front().sizeCode;
  f.encoding = first->encoding;
  f.rate = first->rate == DataRate::k300 ? DataRate::k250 : first->rate;
  std::uint8_t lowest = 0xFF;
  for (const Sector& s : first->sectors) lowest = std::min(lowest, s.record);
  f.firstSector = lowest;
  if (f.sizeCode > 6 || first->sectors.size() > 255) return std::nullopt;

  for (std::uint16_t c = 0; c < cylinders; ++c) {
    for (std::uint8_t h = 0; h < heads; ++h) {
      const Track* t = medium.FindTrack(c, h);
      if (t == nullptr || t->sectors.size() != f.sectors || !SameDensity(t->rate, f.rate) ||
          t->encoding != f.encoding)
        return std::nullopt;
      std::vector<bool> seen(f.sectors, false);
      for (const Sector& s : t->sectors) {
        // Equal count, numbers in range and no repeats together prove a consecutive run in
        // whatever order. With 9 sectors from 1, record 10 gives index 9 and fails, as does a
        // second 3. The range is tested before seen is indexed.
        const int index = s.record - f.firstSector;
        if (s.sizeCode != f.sizeCode || index < 0 || index >= f.sectors || seen[index]) {
          return std::nullopt;
        }
        seen[index] = true;
      }
    }
  }
  switch (kind) {
    case DriveKind::k35HD:
    case DriveKind::k35DD: f.media = MediaSize::k35; break;
    case DriveKind::k525HD:
    case DriveKind::k525DD40: f.media = MediaSize::k525; break;
    case DriveKind::k8inch: f.media = MediaSize::k8; break;
  }
  // Only the 80-track 5.25" drive has to step twice per cylinder; the 40-track drive meets wide
  // tracks at its own pitch.
  f.doubleStep = kind == DriveKind::k525HD && medium.wideTracks;
  f.interleave = 1;
  if (!DriveCanHandle(kind, f)) return std::nullopt;
  return f;
}

std::vector<IdRead> IdentificationReads(const Medium& medium, const FormatRules& rules,
                                        const PhysicalFormat* found, bool deducing) {
  std::vector<IdRead> reads;
  const Track* first = medium.FindTrack(0, 0);
  bool readable = false;
  for (const auto& [rate, encoding] : Settings(rules)) {
    readable = Readable(first, rate, encoding);
    // Failed attempts are listed too: a track read at the third setting yields two reads not found
    // and one found.
    reads.push_back({0, 0, readable});
    if (readable) break;
  }
  if (!readable) return reads;
  if (found != nullptr) {
    // Head 0 of cylinder 0 has been read above. A two-headed format thus adds three reads, all
    // found, since MediumMatches has already compared those tracks.
    for (std::uint8_t h = 1; h < found->heads; ++h) reads.push_back({0, h, true});
    const unsigned last = HeadPosition(rules.kind, *found, found->cylinders - 1u);
    for (std::uint8_t h = 0; h < found->heads; ++h) reads.push_back({last, h, true});
    return reads;
  }
  const std::uint8_t heads = std::max<std::uint8_t>(medium.Heads(), 1);
  for (std::uint8_t h = 1; h < heads; ++h) reads.push_back({0, h, HasIds(medium.FindTrack(0, h))});
  if (!deducing) return reads;
  // A 40-track disk in an 80-track 5.25" drive is met at every other position.
  const unsigned step = rules.kind == DriveKind::k525HD && medium.wideTracks ? 2 : 1;
  // Cylinder 0 is done, so 40 cylinders with two heads add 78 reads; at step 2 the last ones are
  // at position 78.
  for (std::uint16_t c = 1; c < medium.Cylinders(); ++c) {
    for (std::uint8_t h = 0; h < heads; ++h) {
      reads.push_back({c * step, h, HasIds(medium.FindTrack(c, h))});
    }
  }
  return reads;
}

}  // namespace sx::emulator
