/*
 * Builds media and converts them to and from raw sector images. A physical format's layout yields
 * formatted tracks, and a whole formatted medium is the starting point for loading an image.
 * Loading and dumping share one walk over the format's cylinders, heads and ascending sector
 * numbers, so both agree on which byte belongs to which sector. Lookups go by physical cylinder
 * and head, then by the ID's record number, and a null result stands for something absent.
 */
#include "emulator/medium.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/floppy_driver.h"

namespace sx::emulator {

Sector* Track::FindRecord(std::uint8_t record) {
  for (auto& s : sectors) {
    if (s.record == record) return &s;
  }
  return nullptr;
}

const Sector* Track::FindRecord(std::uint8_t record) const {
  // The cast only reuses the non-const search, which modifies nothing.
  return const_cast<Track*>(this)->FindRecord(record);
}

Track* Medium::FindTrack(std::uint16_t cylinder, std::uint8_t head) {
  for (auto& t : tracks) {
    if (t.cylinder == cylinder && t.head == head) return &t;
  }
  return nullptr;
}

const Track* Medium::FindTrack(std::uint16_t cylinder, std::uint8_t head) const {
  return const_cast<Medium*>(this)->FindTrack(cylinder, head);
}

// A track added here has no sectors, so it still counts as blank and Normalise drops it unless it
// gets some. The push may reallocate `tracks`, which invalidates track pointers and references
// obtained earlier.
Track& Medium::TrackAt(std::uint16_t cylinder, std::uint8_t head) {
  if (Track* t = FindTrack(cylinder, head)) return *t;
  Track t;
  t.cylinder = cylinder;
  t.head = head;
  tracks.push_back(std::move(t));
  return tracks.back();
}

std::uint16_t Medium::Cylinders() const {
  std::uint16_t n = 0;
  for (const auto& t : tracks) {
    if (!t.Blank()) n = std::max<std::uint16_t>(n, static_cast<std::uint16_t>(t.cylinder + 1));
  }
  return n;
}

std::uint8_t Medium::Heads() const {
  std::uint8_t n = 0;
  for (const auto& t : tracks) {
    // This is one past the highest head in use, so a medium written on head 1 alone gives 2.
    if (!t.Blank()) n = std::max<std::uint8_t>(n, static_cast<std::uint8_t>(t.head + 1));
  }
  return n;
}

bool Medium::Blank() const {
  return std::all_of(tracks.begin(), tracks.end(), [](const Track& t) { return t.Blank(); });
}

void Medium::Normalise() {
  std::erase_if(tracks, [](const Track& t) { return t.Blank(); });
  // Being stable, the sort keeps entries for the same place in their order, so FindTrack still
  // meets the same one first.
  std::stable_sort(tracks.begin(), tracks.end(), [](const Track& a, const Track& b) {
    return std::tie(a.cylinder, a.head) < std::tie(b.cylinder, b.head);
  });
}

Track FormattedTrack(const PhysicalFormat& format, std::uint16_t cylinder, std::uint8_t head,
                     std::span<const std::uint16_t> sectorNumbers) {
  const TrackLayout layout = LayoutOf(format, cylinder, head);
  Track t;
  t.cylinder = cylinder;
  t.head = head;
  t.rate = format.rate;
  t.encoding = layout.encoding;
  auto add = [&](std::uint8_t record, std::uint8_t sizeCode) {
    Sector s;
    s.cylinder = static_cast<std::uint8_t>(cylinder);
    s.head = layout.headId;
    s.record = record;
    s.sizeCode = sizeCode;
    s.deleted = layout.deletedMarks;
    // The size comes from the code just stored in `s`, so `sizeCode` must be set before this.
    s.data.assign(s.SizeFromCode(), format.fill);
    t.sectors.push_back(std::move(s));
  };
  t.sectors.reserve(sectorNumbers.empty() ? layout.sectorNumbers.size() : sectorNumbers.size());
  if (!sectorNumbers.empty()) {
    // A caller's list carries no sizes, so each of its sectors gets the track's common size code,
    // and only the low byte of each number is kept.
    for (std::uint16_t r : sectorNumbers) add(static_cast<std::uint8_t>(r), layout.sizeCode);
  } else {
    // A short tail sector (five of 1024 and one of 512) keeps its own size.
    for (std::size_t i = 0; i < layout.sectorNumbers.size(); ++i) {
      add(layout.sectorNumbers[i],
          i < layout.sizeCodes.size() ? layout.sizeCodes[i] : layout.sizeCode);
    }
  }
  return t;
}

std::optional<std::uint8_t> RecordAt(const PhysicalFormat& format, std::uint16_t cylinder,
                                     std::uint8_t head, unsigned index) {
  std::vector<std::uint8_t> numbers = SectorNumbers(format, cylinder, head);
  if (index >= numbers.size()) return std::nullopt;
  // Layout numbers come in rotation order, while images run in number order. Nine sectors from
  // 0xC1 at interleave 2 pass as C1 C6 C2 C7 and so on, yet index 1 must give C2.
  std::sort(numbers.begin(), numbers.end());
  return numbers[index];
}

Medium FormattedMedium(const PhysicalFormat& format) {
  Medium m;
  m.formatId = format.id;
  m.wideTracks = format.doubleStep || format.cylinders <= 42;
  for (std::uint16_t c = 0; c < format.cylinders; ++c) {
    for (std::uint8_t h = 0; h < format.heads; ++h) {
      m.tracks.push_back(FormattedTrack(format, c, h));
      // The track is laid out for format cylinder `c` and only then moved, so its IDs keep `c`. On
      // a double-stepped 3.5" format, cylinder 5 lies at medium cylinder 10 with IDs saying 5.
      m.tracks.back().cylinder = MediumCylinder(format, c);
    }
  }
  return m;
}

namespace {

// Calls fn(track, sector or null, byte offset) for every sector position of
// the raw image of `format`, in image order.
template <typename M, typename Fn>
void ForEachRawSector(M& medium, const PhysicalFormat& format, Fn fn) {
  const std::size_t size = format.BytesPerSector();
  std::size_t offset = 0;
  for (std::uint16_t c = 0; c < format.cylinders; ++c) {
    for (std::uint8_t h = 0; h < format.heads; ++h) {
      auto* t = medium.FindTrack(MediumCylinder(format, c), h);
      std::vector<std::uint8_t> numbers = SectorNumbers(format, c, h);
      std::sort(numbers.begin(), numbers.end());
      // The offset advances even where no sector exists, so later sectors keep their places. A
      // FLEX double-density track 0 has 10 sectors in a format of 18, so positions 10 to 17 pass
      // null.
      for (unsigned i = 0; i < format.sectors; ++i, offset += size) {
        decltype(t->FindRecord(0)) s = nullptr;
        if (t && i < numbers.size()) s = t->FindRecord(numbers[i]);
        fn(t, s, offset);
      }
    }
  }
}

}  // namespace

std::optional<Medium> MediumFromRaw(std::span<const std::uint8_t> image,
                                    const PhysicalFormat& format, std::string* error) {
  const std::uint64_t total = format.TotalBytes();
  // The exact size is settled first because the copying callback below does no bounds check of its
  // own.
  if (total == 0 || image.size() != total) {
    if (error) {
      *error = "the image is " + std::to_string(image.size()) + " bytes but format " +
               platform::floppy::HexText(format.id) + " holds " + std::to_string(total);
    }
    return std::nullopt;
  }
  std::size_t at = 0;
  return MediumFromRawPieces(format, [&](std::uint8_t* to, std::size_t n) {
    if (to) std::memcpy(to, image.data() + at, n);
    at += n;
    return true;
  });
}

std::optional<Medium> MediumFromRawPieces(const PhysicalFormat& format, const RawPieces& next) {
  Medium m = FormattedMedium(format);
  const std::size_t size = format.BytesPerSector();
  bool ok = true;
  ForEachRawSector(m, format, [&](Track*, Sector* s, std::size_t) {
    // The walk cannot be stopped early, so after a failure the remaining positions do nothing.
    if (!ok) return;
    const std::size_t n = s ? std::min(size, s->data.size()) : 0;
    if (n > 0) ok = next(s->data.data(), n);
    // Each position must consume exactly `size` bytes of the source or all later sectors would
    // shift. What the sector cannot take is passed over, which is the whole piece when there is no
    // sector.
    if (ok && n < size) ok = next(nullptr, size - n);
  });
  if (!ok) return std::nullopt;
  return m;
}

std::vector<std::uint8_t> RawFromMedium(const Medium& medium, const PhysicalFormat& format,
                                        std::uint8_t fill) {
  const std::size_t size = format.BytesPerSector();
  std::vector<std::uint8_t> out(format.TotalBytes(), fill);
  ForEachRawSector(medium, format, [&](const Track*, const Sector* s, std::size_t offset) {
    // Absent and faulty sectors keep the fill byte the buffer was created with.
    if (!s || s->fault != SectorFault::None) return;
    const std::size_t n = std::min(size, s->data.size());
    std::memcpy(out.data() + offset, s->data.data(), n);
    // A readable but short sector is padded with zeros, not with `fill`: 300 bytes in a 512-byte
    // position are followed by 212 zeros.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(offset + n),
              out.begin() + static_cast<std::ptrdiff_t>(offset + size), std::uint8_t{0});
  });
  return out;
}

bool FitsRaw(const Medium& medium, const PhysicalFormat& format) {
  if (format.TotalBytes() == 0) return false;
  const auto written = std::count_if(medium.tracks.begin(), medium.tracks.end(),
                                     [](const Track& t) { return !t.Blank(); });
  // The count rules out written tracks beyond the format's, while the loop below proves that each
  // expected place is filled.
  if (static_cast<std::size_t>(written) != std::size_t{format.cylinders} * format.heads) return false;
  for (std::uint16_t c = 0; c < format.cylinders; ++c) {
    for (std::uint8_t h = 0; h < format.heads; ++h) {
      const Track* t = medium.FindTrack(MediumCylinder(format, c), h);
      if (t == nullptr || t->Blank()) return false;
      const Track expected = FormattedTrack(format, c, h);
      // Equal sector counts play the same part within a track, since the loop below looks up only
      // the expected records. Rotation order is not compared, as a raw image does not record it.
      if (t->encoding != expected.encoding || t->sectors.size() != expected.sectors.size())
        return false;
      for (const Sector& e : expected.sectors) {
        const Sector* s = t->FindRecord(e.record);
        if (!s || s->fault != SectorFault::None || s->sizeCode != e.sizeCode ||
            s->cylinder != e.cylinder || s->head != e.head || s->deleted != e.deleted ||
            s->data.size() != e.data.size())
          return false;
      }
    }
  }
  return true;
}

}  // namespace sx::emulator
