/*
 * Turns a raw descriptor sector into the few fields the catalog needs and derives the catalog's
 * columns from them. DecodeFileDescriptor comes first; the other functions work on the decoded
 * fields or the flag byte alone and read no sector.
 */
#include "ti99/file_descriptor.h"

namespace sx::ti99 {

FileDescriptor DecodeFileDescriptor(const Sector& sector) {
  FileDescriptor f;
  f.name.assign(reinterpret_cast<const char*>(sector.data()), 10);
  f.flags = sector[12];
  f.allocatedSectors = BigEndian16(sector, 14);
  f.endOfFileOffset = sector[16];
  f.recordLength = sector[17];
  return f;
}

std::string TypeText(std::uint8_t flags) {
  // The mask drops the protection bit, so a protected file keeps its type text.
  switch (flags & kTypeMask) {
    case 0x00: return "Dis/Fix";
    case kFlagProgram: return "Program";
    case kFlagInternal: return "Int/Fix";
    case kFlagVariable: return "Dis/Var";
    case kFlagVariable | kFlagInternal: return "Int/Var";
    default: return "unknown";
  }
}

std::string ProtectionMark(const FileDescriptor& file) {
  return (file.flags & kFlagProtected) ? "P" : "_";
}

std::int32_t FileSectors(const FileDescriptor& file) { return file.allocatedSectors + 1; }

std::int32_t FileLength(const FileDescriptor& file) {
  if (file.flags & kFlagVariable) return file.allocatedSectors * 256;
  // A file without data sectors holds nothing, whatever its offset says.
  if (file.allocatedSectors == 0) return 0;
  // An offset of 0 means the last sector is full, as TI software reads it.
  const std::int32_t last = file.endOfFileOffset == 0 ? 256 : file.endOfFileOffset;
  // Three sectors with an offset of 10 give 2 * 256 + 10 = 522 bytes.
  return (file.allocatedSectors - 1) * 256 + last;
}

std::string TypeColumn(const FileDescriptor& file) {
  std::string text = TypeText(file.flags);
  if (file.recordLength > 0) {
    text += ' ';
    text += std::to_string(file.recordLength);
  }
  return text;
}

}  // namespace sx::ti99
