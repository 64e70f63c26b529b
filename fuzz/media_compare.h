// Two media compared as a controller sees them: blank tracks are no tracks,
// and a short data field reads back padded with zero bytes.
#pragma once

#include "emulator/medium.h"

namespace sx::fuzz {

inline std::vector<std::uint8_t> AsRead(const emulator::Sector& s) {
  if (s.fault == emulator::SectorFault::Missing) return {};
  std::vector<std::uint8_t> data = s.data;
  if (data.size() < s.SizeFromCode()) data.resize(s.SizeFromCode(), 0);
  return data;
}

inline bool SameAsRead(const emulator::Sector& a, const emulator::Sector& b) {
  return a.cylinder == b.cylinder && a.head == b.head && a.record == b.record &&
         a.sizeCode == b.sizeCode && a.fault == b.fault && a.deleted == b.deleted &&
         AsRead(a) == AsRead(b);
}

inline bool SameAsRead(emulator::Medium a, emulator::Medium b) {
  a.Normalise();
  b.Normalise();
  if (a.tracks.size() != b.tracks.size() || a.comment != b.comment) return false;
  for (std::size_t t = 0; t < a.tracks.size(); ++t) {
    const emulator::Track& x = a.tracks[t];
    const emulator::Track& y = b.tracks[t];
    if (x.cylinder != y.cylinder || x.head != y.head || x.rate != y.rate ||
        x.encoding != y.encoding || x.sectors.size() != y.sectors.size())
      return false;
    for (std::size_t s = 0; s < x.sectors.size(); ++s)
      if (!SameAsRead(x.sectors[s], y.sectors[s])) return false;
  }
  return true;
}

}  // namespace sx::fuzz
