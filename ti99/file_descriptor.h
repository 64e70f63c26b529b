// A TI file descriptor sector and the catalog values derived from it.
#pragma once

#include <cstdint>
#include <string>

#include "ti99/sector.h"

namespace sx::ti99 {

// Status flags.
inline constexpr std::uint8_t kFlagProgram = 0x01;
inline constexpr std::uint8_t kFlagInternal = 0x02;
inline constexpr std::uint8_t kFlagProtected = 0x08;
inline constexpr std::uint8_t kFlagVariable = 0x80;
// The flags that make the file type.
inline constexpr std::uint8_t kTypeMask = kFlagProgram | kFlagInternal | kFlagVariable;

// The fields the catalog reads.
struct FileDescriptor {
  std::string name;  // 10 characters, as stored
  std::uint8_t flags = 0;
  std::uint16_t allocatedSectors = 0;  // data only, without the descriptor
  std::uint8_t endOfFileOffset = 0;    // in the last sector
  std::uint8_t recordLength = 0;
};

FileDescriptor DecodeFileDescriptor(const Sector& sector);

// "Dis/Fix", "Program", "Int/Fix", "Dis/Var", "Int/Var" or "unknown".
std::string TypeText(std::uint8_t flags);
// "P" for a write-protected file, else "_".
std::string ProtectionMark(const FileDescriptor& file);
// The data sectors and the descriptor.
std::int32_t FileSectors(const FileDescriptor& file);
// Bytes: whole sectors for variable records, else up to the end-of-file
// offset in the last sector, where 0 means the sector is full.
std::int32_t FileLength(const FileDescriptor& file);
// The type text, and the record length when there is one: "Dis/Var 80".
std::string TypeColumn(const FileDescriptor& file);

}  // namespace sx::ti99
