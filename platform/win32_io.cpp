#include "platform/win32_io.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/file_names.h"

// Names come in UTF-8 and go to the wide calls, never to the code page's.
namespace sx::platform {

HANDLE Win32Io::CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                            DWORD flagsAndAttributes) {
  return ::CreateFileW(WideFileName(name).c_str(), access, share, nullptr, creation,
                       flagsAndAttributes, nullptr);
}

// Synchronous calls must be given a count; callers of ours may pass none.
BOOL Win32Io::DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out,
                              DWORD outSize, DWORD* returned) {
  DWORD count = 0;
  BOOL ok = ::DeviceIoControl(h, code, const_cast<void*>(in), inSize, out, outSize, &count,
                              nullptr);
  if (returned != nullptr) *returned = count;
  return ok;
}

BOOL Win32Io::ReadFile(HANDLE h, void* buffer, DWORD toRead, DWORD* read) {
  DWORD count = 0;
  // At the end of a file the read succeeds with a count of 0, so the result alone does not show
  // that data arrived.
  BOOL ok = ::ReadFile(h, buffer, toRead, &count, nullptr);
  if (read != nullptr) *read = count;
  return ok;
}

BOOL Win32Io::WriteFile(HANDLE h, const void* buffer, DWORD toWrite, DWORD* written) {
  DWORD count = 0;
  BOOL ok = ::WriteFile(h, buffer, toWrite, &count, nullptr);
  if (written != nullptr) *written = count;
  return ok;
}

DWORD Win32Io::SetFilePointer(HANDLE h, LONG distanceLow, LONG* distanceHigh, DWORD method) {
  return ::SetFilePointer(h, distanceLow, distanceHigh, method);
}

// Without the leading :: this would call the member itself and recurse without end.
BOOL Win32Io::SetEndOfFile(HANDLE h) { return ::SetEndOfFile(h); }

BOOL Win32Io::CloseHandle(HANDLE h) { return ::CloseHandle(h); }

BOOL Win32Io::MoveFileExA(const char* from, const char* to, DWORD flags) {
  return ::MoveFileExW(WideFileName(from).c_str(), WideFileName(to).c_str(), flags);
}

BOOL Win32Io::DeleteFileA(const char* name) { return ::DeleteFileW(WideFileName(name).c_str()); }

DWORD Win32Io::GetFileAttributesA(const char* name) {
  return ::GetFileAttributesW(WideFileName(name).c_str());
}

DWORD Win32Io::GetLastError() { return ::GetLastError(); }

void Win32Io::SetLastError(DWORD error) { ::SetLastError(error); }

// Only the system table into the caller's buffer: the interface carries no
// arguments for inserts and no way to hand back an allocated buffer.
DWORD Win32Io::FormatMessageA(DWORD flags, DWORD messageId, DWORD languageId, char* buffer,
                              DWORD size) {
  constexpr DWORD kAllowed = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & ~kAllowed) != 0) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The system's text in UTF-8, as every text of ours, cut at a whole
  // character when the buffer is short.
  std::vector<wchar_t> wide(4096);
  const DWORD n = ::FormatMessageW(flags | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, messageId,
                                   languageId, wide.data(), static_cast<DWORD>(wide.size()), nullptr);
  if (n == 0) return 0;
  if (size == 0 || buffer == nullptr) {
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const std::string text = Narrow(std::wstring_view(wide.data(), n));
  std::size_t fit = std::min<std::size_t>(text.size(), size - 1);
  while (fit > 0 && fit < text.size() && (static_cast<unsigned char>(text[fit]) & 0xC0) == 0x80)
    --fit;
  std::memcpy(buffer, text.data(), fit);
  buffer[fit] = '\0';
  return static_cast<DWORD>(fit);
}

UINT Win32Io::GetDriveTypeA(const char* rootPath) {
  return rootPath == nullptr ? ::GetDriveTypeW(nullptr) : ::GetDriveTypeW(Widen(rootPath).c_str());
}

UINT Win32Io::SetErrorMode(UINT mode) { return ::SetErrorMode(mode); }

DWORD Win32Io::GetLogicalDrives() { return ::GetLogicalDrives(); }

}  // namespace sx::platform
