// The system error codes the programs and the host backend use, with the
// English text Windows gives for each (FormatMessage, system table). One
// table, so no code can be declared without its text:
//   SX_ERROR_CODES(X) expands X(name, value, text) once per code, in
//   ascending order of value.
// Texts keep Windows' wording and its trailing "\r\n"; insert sequences
// such as %1 stay as they are, as with FORMAT_MESSAGE_IGNORE_INSERTS.
// No includes: win32_types.h expands it to declare the constants.
#pragma once

// clang-format off
#define SX_ERROR_CODES(X) \
  X(ERROR_SUCCESS, 0, "The operation completed successfully.\r\n") \
  X(ERROR_INVALID_FUNCTION, 1, "Incorrect function.\r\n") \
  X(ERROR_FILE_NOT_FOUND, 2, "The system cannot find the file specified.\r\n") \
  X(ERROR_PATH_NOT_FOUND, 3, "The system cannot find the path specified.\r\n") \
  X(ERROR_TOO_MANY_OPEN_FILES, 4, "The system cannot open the file.\r\n") \
  X(ERROR_ACCESS_DENIED, 5, "Access is denied.\r\n") \
  X(ERROR_INVALID_HANDLE, 6, "The handle is invalid.\r\n") \
  X(ERROR_NOT_ENOUGH_MEMORY, 8, "Not enough memory resources are available to process this command.\r\n") \
  X(ERROR_INVALID_DATA, 13, "The data is invalid.\r\n") \
  X(ERROR_OUTOFMEMORY, 14, "Not enough memory resources are available to complete this operation.\r\n") \
  X(ERROR_INVALID_DRIVE, 15, "The system cannot find the drive specified.\r\n") \
  X(ERROR_WRITE_PROTECT, 19, "The media is write protected.\r\n") \
  X(ERROR_BAD_UNIT, 20, "The system cannot find the device specified.\r\n") \
  X(ERROR_NOT_READY, 21, "The device is not ready.\r\n") \
  X(ERROR_BAD_COMMAND, 22, "The device does not recognize the command.\r\n") \
  X(ERROR_CRC, 23, "Data error (cyclic redundancy check).\r\n") \
  X(ERROR_BAD_LENGTH, 24, "The program issued a command but the command length is incorrect.\r\n") \
  X(ERROR_SEEK, 25, "The drive cannot locate a specific area or track on the disk.\r\n") \
  X(ERROR_SECTOR_NOT_FOUND, 27, "The drive cannot find the sector requested.\r\n") \
  X(ERROR_WRITE_FAULT, 29, "The system cannot write to the specified device.\r\n") \
  X(ERROR_READ_FAULT, 30, "The system cannot read from the specified device.\r\n") \
  X(ERROR_GEN_FAILURE, 31, "A device attached to the system is not functioning.\r\n") \
  X(ERROR_SHARING_VIOLATION, 32, "The process cannot access the file because it is being used by another process.\r\n") \
  X(ERROR_LOCK_VIOLATION, 33, "The process cannot access the file because another process has locked a portion of the file.\r\n") \
  X(ERROR_WRONG_DISK, 34, "The wrong diskette is in the drive.\r\nInsert %2 (Volume Serial Number: %3) into drive %1.\r\n") \
  X(ERROR_HANDLE_EOF, 38, "Reached the end of the file.\r\n") \
  X(ERROR_HANDLE_DISK_FULL, 39, "The disk is full.\r\n") \
  X(ERROR_NOT_SUPPORTED, 50, "The request is not supported.\r\n") \
  X(ERROR_FILE_EXISTS, 80, "The file exists.\r\n") \
  X(ERROR_INVALID_PARAMETER, 87, "The parameter is incorrect.\r\n") \
  X(ERROR_DRIVE_LOCKED, 108, "The disk is in use or locked by another process.\r\n") \
  X(ERROR_DISK_FULL, 112, "There is not enough space on the disk.\r\n") \
  X(ERROR_CALL_NOT_IMPLEMENTED, 120, "This function is not supported on this system.\r\n") \
  X(ERROR_INSUFFICIENT_BUFFER, 122, "The data area passed to a system call is too small.\r\n") \
  X(ERROR_INVALID_NAME, 123, "The filename, directory name, or volume label syntax is incorrect.\r\n") \
  X(ERROR_NEGATIVE_SEEK, 131, "An attempt was made to move the file pointer before the beginning of the file.\r\n") \
  X(ERROR_NOT_LOCKED, 158, "The segment is already unlocked.\r\n") \
  X(ERROR_BUSY, 170, "The requested resource is in use.\r\n") \
  X(ERROR_ALREADY_EXISTS, 183, "Cannot create a file when that file already exists.\r\n") \
  X(ERROR_FILENAME_EXCED_RANGE, 206, "The filename or extension is too long.\r\n") \
  X(ERROR_FILE_TOO_LARGE, 223, "The file size exceeds the limit allowed and cannot be saved.\r\n") \
  X(ERROR_MORE_DATA, 234, "More data is available.\r\n") \
  X(ERROR_MR_MID_NOT_FOUND, 317, "The system cannot find message text for message number 0x%1 in the message file for %2.\r\n") \
  X(ERROR_OPERATION_ABORTED, 995, "The I/O operation has been aborted because of either a thread exit or an application request.\r\n") \
  X(ERROR_NOACCESS, 998, "Invalid access to memory location.\r\n") \
  X(ERROR_MEDIA_CHANGED, 1110, "The media in the drive may have changed.\r\n") \
  X(ERROR_NO_MEDIA_IN_DRIVE, 1112, "No media in drive.\r\n") \
  X(ERROR_IO_DEVICE, 1117, "The request could not be performed because of an I/O device error.\r\n") \
  X(ERROR_FLOPPY_ID_MARK_NOT_FOUND, 1122, "No ID address mark was found on the floppy disk.\r\n") \
  X(ERROR_FLOPPY_WRONG_CYLINDER, 1123, "Mismatch between the floppy disk sector ID field and the floppy disk controller track address.\r\n") \
  X(ERROR_FLOPPY_UNKNOWN_ERROR, 1124, "The floppy disk controller reported an error that is not recognized by the floppy disk device driver.\r\n") \
  X(ERROR_FLOPPY_BAD_REGISTERS, 1125, "The floppy disk controller returned inconsistent results in its registers.\r\n") \
  X(ERROR_DEVICE_NOT_CONNECTED, 1167, "The device is not connected.\r\n") \
  X(ERROR_NOT_FOUND, 1168, "Element not found.\r\n") \
  X(ERROR_UNRECOGNIZED_MEDIA, 1785, "The disk media is not recognized. It may not be formatted.\r\n") \
  X(ERROR_CANT_RESOLVE_FILENAME, 1921, "The name of the file cannot be resolved by the system.\r\n")

// The kernel-floppy drives' own codes, in the range Windows leaves to
// applications (bit 29 set), after the system's.
#define SX_OWN_ERROR_CODES(X) \
  X(ERROR_SX_FLOPPY_PERMISSION, 0x20000101, "You may not use this floppy drive: its device belongs to the group floppy. Join the group (sudo adduser $USER floppy), then log in again.\r\n") \
  X(ERROR_SX_NO_FLOPPY_MODULE, 0x20000102, "The kernel's floppy driver is not loaded: load it with sudo modprobe floppy.\r\n") \
  X(ERROR_SX_NO_FLOPPY_CONTROLLER, 0x20000103, "The kernel's floppy driver found no floppy disk controller in this machine.\r\n") \
  X(ERROR_SX_NO_FLOPPY_DRIVE, 0x20000104, "The kernel's floppy driver has no such drive: check the drive's cable and its type in the BIOS set-up.\r\n") \
  X(ERROR_SX_NO_RAW_COMMANDS, 0x20000105, "This kernel's floppy driver cannot read sector IDs: that needs a kernel built with CONFIG_BLK_DEV_FD_RAWCMD.\r\n") \
  X(ERROR_SX_KERNEL_TRACK_SIZE, 0x20000106, "The kernel's floppy driver moves a disk in 512-byte blocks, and the tracks of this format are not a whole number of them.\r\n") \
  X(ERROR_SX_KERNEL_TRACK_LAYOUT, 0x20000107, "The kernel's floppy driver lays every track out alike, and this format's tracks differ (a system track of their own, a last sector of another size, or side numbers of their own).\r\n")
// clang-format on
