// How a format of the driver's table becomes the kernel floppy driver's
// geometry (struct floppy_struct, set with FDSETPRM), and which formats the
// kernel cannot express at all.
#pragma once

#include <linux/fd.h>

#include <cstdint>
#include <optional>

#include "emulator/physical_formats.h"
#include "platform/win32_types.h"

namespace sx::kernelfd {

// The kernel's CMOS drive type (FDGETDRVPRM's cmos: 1 360 kB, 2 1.2 MB,
// 3 720 kB, 4 1.44 MB, 5 and 6 2.88 MB) as a drive kind; nothing for 0 (no
// drive) or a type the table does not know.
std::optional<emulator::DriveKind> DriveKindOfCmos(int cmos);

// The kernel's geometry of `format` in a drive of `kind`, or nothing with
// `refusal` set to the error whose text says why the kernel cannot read and
// write it: its tracks are not whole 512-byte blocks (the kernel addresses a
// disk in them), or they are not all alike (a system track of their own, a
// last sector of another size, head numbers or side numbering of their own,
// deleted-data marks).
std::optional<floppy_struct> KernelGeometry(const emulator::PhysicalFormat& format,
                                            emulator::DriveKind kind, DWORD& refusal);

// The fields of two geometries the kernel acts on (the name is not one).
bool SameGeometry(const floppy_struct& a, const floppy_struct& b);

}  // namespace sx::kernelfd
