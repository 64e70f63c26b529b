#include "kernelfd/parameters.h"

namespace sx::kernelfd {

using emulator::DataRate;
using emulator::DriveKind;
using emulator::PhysicalFormat;
using platform::floppy::Encoding;

std::optional<DriveKind> DriveKindOfCmos(int cmos) {
  switch (cmos) {
    case 1: return DriveKind::k525DD40;
    case 2: return DriveKind::k525HD;
    case 3: return DriveKind::k35DD;
    case 4:
    case 5:
    case 6: return DriveKind::k35HD;
    default: return std::nullopt;
  }
}

std::optional<floppy_struct> KernelGeometry(const PhysicalFormat& f, DriveKind kind,
                                            DWORD& refusal) {
  // The kernel numbers the IDs of a track by its cylinder and logical head,
  // counts sectors on from one first number per disk, and writes every
  // sector alike: anything else would come back as the wrong bytes.
  const bool tracksDiffer = f.encoding == Encoding::GCR || f.track0.sectors != 0 ||
                            f.tailSizeCode != 0xFF || f.side0Head != 0 || f.side1Head != 1 ||
                            f.side1FirstSector != 0 || f.deletedMarkCylinder != 0xFF;
  if (tracksDiffer) {
    refusal = ERROR_SX_KERNEL_TRACK_LAYOUT;
    return std::nullopt;
  }
  const std::uint32_t trackBytes = f.BytesPerTrack();
  if (f.sizeCode > 7 || trackBytes == 0 || trackBytes % 512 != 0 || f.heads == 0 ||
      f.cylinders == 0) {
    refusal = ERROR_SX_KERNEL_TRACK_SIZE;
    return std::nullopt;
  }
  floppy_struct g{};
  g.sect = trackBytes / 512;
  g.head = f.heads;
  g.track = f.cylinders;
  g.size = g.sect * g.head * g.track;
  const bool doubled = f.doubleStep || (f.autoDoubleStep && kind == DriveKind::k525HD);
  g.stretch = (doubled ? FD_STRETCH : 0u) | static_cast<unsigned>(FD_MKSECTBASE(f.firstSector));
  // Double density runs at 300 kbit/s in a 360 rpm drive; the codes are the
  // controller's, as in the table.
  DataRate rate = f.rate;
  if (rate == DataRate::k250 || rate == DataRate::k300)
    rate = kind == DriveKind::k525HD ? DataRate::k300 : DataRate::k250;
  const unsigned sizeBits = ((f.sizeCode + 6u) % 8u) << 3;  // FD_SIZECODE's inverse
  g.rate = static_cast<unsigned char>(static_cast<unsigned>(rate) | sizeBits |
                                      (f.encoding == Encoding::FM ? 0x80u : 0u));
  g.gap = f.rwGap;
  g.fmt_gap = f.formatGap;
  g.spec1 = f.rate == DataRate::k500 || f.rate == DataRate::k1000 ? 0xCF : 0xDF;
  g.name = nullptr;
  return g;
}

bool SameGeometry(const floppy_struct& a, const floppy_struct& b) {
  return a.size == b.size && a.sect == b.sect && a.head == b.head && a.track == b.track &&
         a.stretch == b.stretch && a.gap == b.gap && a.rate == b.rate && a.spec1 == b.spec1 &&
         a.fmt_gap == b.fmt_gap;
}

}  // namespace sx::kernelfd
