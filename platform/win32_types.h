// Win32 types, constants and records used by the programs. On Windows they
// come from the system headers; elsewhere they are defined here with the
// same names and values, so the same code builds on both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/error_table.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winioctl.h>
// The ui's MessageBox record shares the name; code that wants the Win32 call
// names MessageBoxA itself.
#ifdef MessageBox
#undef MessageBox
#endif

// The error table must agree with the system's values.
#define SX_CHECK_ERROR_CODE(name, value, text) static_assert((name) == (value), #name);
SX_ERROR_CODES(SX_CHECK_ERROR_CODE)
#undef SX_CHECK_ERROR_CODE

// Declared in the CD-ROM driver header rather than winioctl.h.
#ifndef IOCTL_CDROM_GET_DRIVE_GEOMETRY
inline constexpr DWORD IOCTL_CDROM_GET_DRIVE_GEOMETRY = 0x0002404C;
#endif
#else

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using USHORT = std::uint16_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using LONGLONG = std::int64_t;
using BOOL = int;
using HANDLE = void*;

// wx defines these as macros when its headers come first; either way they
// mean 1 and 0.
#ifndef TRUE
inline constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
inline constexpr BOOL FALSE = 0;
#endif
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};

// Access rights.
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
// Sharing.
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
// Creation disposition.
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
// Flags and attributes.
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_DEVICE = 0x00000040;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
// MoveFileEx flags.
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
// SetFilePointer move methods.
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

// Drive types.
inline constexpr UINT DRIVE_UNKNOWN = 0;
inline constexpr UINT DRIVE_NO_ROOT_DIR = 1;
inline constexpr UINT DRIVE_REMOVABLE = 2;
inline constexpr UINT DRIVE_FIXED = 3;
inline constexpr UINT DRIVE_REMOTE = 4;
inline constexpr UINT DRIVE_CDROM = 5;
inline constexpr UINT DRIVE_RAMDISK = 6;

// Error modes.
inline constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
inline constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

// FormatMessage flags.
inline constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
inline constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

// System error codes: one constant per entry of the error table.
#define SX_DECLARE_ERROR_CODE(name, value, text) inline constexpr DWORD name = value;
SX_ERROR_CODES(SX_DECLARE_ERROR_CODE)
#undef SX_DECLARE_ERROR_CODE

// Standard device requests: CTL_CODE(type, function, method, access).
constexpr DWORD CTL_CODE(DWORD type, DWORD function, DWORD method, DWORD access) {
  return (type << 16) | (access << 14) | (function << 2) | method;
}
inline constexpr DWORD FILE_DEVICE_CD_ROM = 0x02;
inline constexpr DWORD FILE_DEVICE_DISK = 0x07;
inline constexpr DWORD FILE_DEVICE_FILE_SYSTEM = 0x09;
inline constexpr DWORD IOCTL_STORAGE_BASE = 0x2D;
inline constexpr DWORD METHOD_BUFFERED = 0;
inline constexpr DWORD FILE_ANY_ACCESS = 0;
inline constexpr DWORD FILE_READ_ACCESS = 1;
inline constexpr DWORD FILE_WRITE_ACCESS = 2;

inline constexpr DWORD IOCTL_DISK_GET_DRIVE_GEOMETRY = 0x00070000;        // CTL_CODE(7, 0x000, 0, 0)
inline constexpr DWORD IOCTL_DISK_FORMAT_TRACKS = 0x0007C018;             // CTL_CODE(7, 0x006, 0, 3)
inline constexpr DWORD IOCTL_DISK_FORMAT_TRACKS_EX = 0x0007C02C;          // CTL_CODE(7, 0x00B, 0, 3)
inline constexpr DWORD IOCTL_DISK_GET_MEDIA_TYPES = 0x00070C00;           // CTL_CODE(7, 0x300, 0, 0)
inline constexpr DWORD IOCTL_DISK_CHECK_VERIFY = 0x00074800;              // CTL_CODE(7, 0x200, 0, 1)
inline constexpr DWORD IOCTL_DISK_LOAD_MEDIA = 0x0007480C;                // CTL_CODE(7, 0x203, 0, 1)
inline constexpr DWORD IOCTL_STORAGE_CHECK_VERIFY = 0x002D4800;           // CTL_CODE(0x2D, 0x200, 0, 1)
inline constexpr DWORD IOCTL_STORAGE_LOAD_MEDIA = 0x002D480C;             // CTL_CODE(0x2D, 0x203, 0, 1)
inline constexpr DWORD IOCTL_STORAGE_GET_MEDIA_TYPES = 0x002D0C00;        // CTL_CODE(0x2D, 0x300, 0, 0)
inline constexpr DWORD IOCTL_CDROM_GET_DRIVE_GEOMETRY = 0x0002404C;       // CTL_CODE(2, 0x013, 0, 1)
inline constexpr DWORD FSCTL_LOCK_VOLUME = 0x00090018;                    // CTL_CODE(9, 6, 0, 0)
inline constexpr DWORD FSCTL_UNLOCK_VOLUME = 0x0009001C;                  // CTL_CODE(9, 7, 0, 0)
inline constexpr DWORD FSCTL_DISMOUNT_VOLUME = 0x00090020;                // CTL_CODE(9, 8, 0, 0)

// Standard media types (the low end of the format identifier space).
enum MEDIA_TYPE : DWORD {
  Unknown = 0,
  F5_1Pt2_512 = 1,
  F3_1Pt44_512 = 2,
  F3_2Pt88_512 = 3,
  F3_20Pt8_512 = 4,
  F3_720_512 = 5,
  F5_360_512 = 6,
  F5_320_512 = 7,
  F5_320_1024 = 8,
  F5_180_512 = 9,
  F5_160_512 = 10,
  RemovableMedia = 11,
  FixedMedia = 12,
  F3_120M_512 = 13,
  F3_640_512 = 14,
  F5_640_512 = 15,
  F5_720_512 = 16,
  F3_1Pt2_512 = 17,
  F3_1Pt23_1024 = 18,
  F5_1Pt23_1024 = 19,
  F3_128Mb_512 = 20,
  F3_230Mb_512 = 21,
  F8_256_128 = 22,
};

#pragma pack(push, 4)
struct DISK_GEOMETRY {
  LARGE_INTEGER Cylinders;
  MEDIA_TYPE MediaType;
  DWORD TracksPerCylinder;
  DWORD SectorsPerTrack;
  DWORD BytesPerSector;
};

struct FORMAT_PARAMETERS {
  MEDIA_TYPE MediaType;
  DWORD StartCylinderNumber;
  DWORD EndCylinderNumber;
  DWORD StartHeadNumber;
  DWORD EndHeadNumber;
};

struct FORMAT_EX_PARAMETERS {
  MEDIA_TYPE MediaType;
  DWORD StartCylinderNumber;
  DWORD EndCylinderNumber;
  DWORD StartHeadNumber;
  DWORD EndHeadNumber;
  USHORT FormatGapLength;
  USHORT SectorsPerTrack;
  USHORT SectorNumber[1];
};
#pragma pack(pop)

#endif  // _WIN32

// The codes of our own, on every platform.
#define SX_DECLARE_OWN_ERROR_CODE(name, value, text) inline constexpr DWORD name = value;
SX_OWN_ERROR_CODES(SX_DECLARE_OWN_ERROR_CODE)
#undef SX_DECLARE_OWN_ERROR_CODE

static_assert(sizeof(DISK_GEOMETRY) == 24, "DISK_GEOMETRY is 24 bytes");
static_assert(sizeof(FORMAT_PARAMETERS) == 20, "FORMAT_PARAMETERS is 20 bytes");
static_assert(offsetof(FORMAT_EX_PARAMETERS, SectorNumber) == 24, "sector list follows the two gap/count words");
// The programs size a request of n sectors as sizeof + (n - 1) words: 46 for 10.
static_assert(sizeof(FORMAT_EX_PARAMETERS) == 28, "FORMAT_EX_PARAMETERS is 28 bytes with its tail padding");
