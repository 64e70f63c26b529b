// ImageDisk files to and from the emulator's Medium.
#include "emulator/imd.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <span>
#include <utility>

#include "emulator/media_file.h"
#include "platform/whole_file.h"

namespace sx::emulator {
namespace {

using imd::ImdCompressible;
using imd::ImdPlace;
using imd::kImdSizeTable;

}  // namespace

Medium MediumFromImd(const ImdFile& file) {
  Medium m;
  m.comment = file.comment;
  for (const ImdTrack& it : file.tracks) {
    Track t;
    t.cylinder = it.cylinder;
    t.head = it.head;
    t.encoding = imd::ImdModeMfm(it.mode) ? Encoding::MFM : Encoding::FM;
    // The mode's rate is the controller's rate code.
    t.rate = static_cast<DataRate>(imd::ImdModeRateCode(it.mode));
    for (const ImdSector& is : it.sectors) {
      Sector s;
      s.cylinder = is.cylinder;
      s.head = is.head;
      s.record = is.record;
      if (it.sizeCode != kImdSizeTable) {
        s.sizeCode = it.sizeCode;
      } else {
        // The file keeps sizes, not N: take the code of that size, or the
        // largest one it holds.
        std::uint8_t n = 0;
        while (n < 7 && (128u << (n + 1)) <= is.size) ++n;
        s.sizeCode = n;
      }
      s.data = is.data;
      s.deleted = ImdRecordDeleted(is.type);
      if (!ImdRecordHasData(is.type)) s.fault = SectorFault::Missing;
      else if (ImdRecordDataError(is.type)) s.fault = SectorFault::DataError;
      t.sectors.push_back(std::move(s));
    }
    m.tracks.push_back(std::move(t));
  }
  // ImageDisk records logical cylinders; a disk of 40-odd is one a 48 tpi
  // drive wrote, which an 80-track drive reads double-stepped.
  const std::uint16_t cylinders = m.Cylinders();
  m.wideTracks = cylinders > 0 && cylinders <= 42;
  return m;
}

ImdFile ImdFromMedium(const Medium& medium, const std::string& signature, const std::string& name) {
  ImdFile file;
  file.signature = signature;
  file.comment = medium.comment;

  std::vector<const Track*> tracks;
  for (const Track& t : medium.tracks)
    if (!t.Blank()) tracks.push_back(&t);
  std::stable_sort(tracks.begin(), tracks.end(), [](const Track* a, const Track* b) {
    return std::pair(a->cylinder, a->head) < std::pair(b->cylinder, b->head);
  });

  for (const Track* t : tracks) {
    const std::string where = ImdPlace(t->cylinder, t->head);
    if (t->cylinder > 255) throw ImdError(name, where + ": cylinder beyond 255");
    if (t->head > 1) throw ImdError(name, where + ": head is not 0 or 1");
    if (t->sectors.size() > 255) throw ImdError(name, where + ": more than 255 sectors");
    ImdTrack it;
    it.cylinder = static_cast<std::uint8_t>(t->cylinder);
    it.head = t->head;
    if (t->rate == DataRate::k1000)
      throw ImdError(name, where + ": ImageDisk cannot record 1 Mbit/s tracks");
    if (t->encoding == Encoding::GCR) throw ImdError(name, where + ": ImageDisk cannot record GCR");
    it.mode = imd::ImdModeOf(static_cast<std::uint8_t>(t->rate), t->encoding == Encoding::MFM);

    // One size code for the track when every sector has it and no data
    // field is longer; otherwise a size per sector.
    const std::uint8_t n0 = t->sectors.front().sizeCode;
    const bool uniform = n0 <= 6 && std::all_of(t->sectors.begin(), t->sectors.end(), [&](const Sector& s) {
      return s.sizeCode == n0 && s.data.size() <= s.SizeFromCode();
    });
    it.sizeCode = uniform ? n0 : kImdSizeTable;

    for (const Sector& s : t->sectors) {
      ImdSector is;
      is.record = s.record;
      is.cylinder = s.cylinder;
      is.head = s.head;
      const std::size_t size = std::max(s.SizeFromCode(), s.data.size());
      if (size > 0xFFFF) throw ImdError(name, where + ": sector longer than 65535 bytes");
      is.size = static_cast<std::uint16_t>(size);
      if (s.fault == SectorFault::Missing) {
        is.type = ImdRecord::Unavailable;
      } else {
        // A short data field reads back padded with zero bytes; store it
        // that way.
        is.data = s.data;
        is.data.resize(size, 0);
        is.type = ImdRecordFor(s.deleted, s.fault == SectorFault::DataError, ImdCompressible(is.data));
      }
      it.cylinderMap |= is.cylinder != it.cylinder;
      it.headMap |= is.head != it.head;
      it.sectors.push_back(std::move(is));
    }
    file.tracks.push_back(std::move(it));
  }
  return file;
}

Medium LoadImd(const std::string& path) {
  const auto text = platform::ReadWholeFile(path, imd::kImdMaxFileBytes);
  if (!text)
    throw ImdError(path, FileFailureText(text.status(), imd::kImdMaxFileBytes, "an ImageDisk file"));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text->data());
  return MediumFromImd(ParseImd(std::span(bytes, text->size()), path));
}

void SaveImd(const Medium& medium, const std::string& path) {
  const std::vector<std::uint8_t> bytes =
      SerializeImd(ImdFromMedium(medium, ImdSignature(std::time(nullptr)), path), path);
  if (const platform::Status done = platform::ReplaceWholeFile(path, bytes); !done)
    throw ImdError(path, done.text().empty() ? "write failed" : done.text());
}

}  // namespace sx::emulator
