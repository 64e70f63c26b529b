/*
 * Writes a buffer to a new file that takes the old one's place only once it is complete, and turns
 * a failure at any step into one error text.
 */
#include "rescue/replace_file.h"

#include "formats/transfer.h"
#include "platform/device_io.h"
#include "platform/replacing_file.h"

namespace sx::rescue {

bool ReplaceFileWith(const std::string& path, std::span<const std::uint8_t> bytes,
                     std::string& error) {
  platform::ReplacingFile file;
  auto& io = platform::Io();
  DWORD written = 0;
  const auto size = static_cast<DWORD>(bytes.size());
  bool ok = file.Create(path, FILE_SHARE_READ) &&
            io.WriteFile(file.Handle(), bytes.data(), size, &written) != FALSE;
  // A short write still returns success, so an error code is set by hand for the text below.
  if (ok && written != size) {
    io.SetLastError(ERROR_HANDLE_DISK_FULL);
    ok = false;
  }
  if (ok && file.Commit()) return true;
  error = path + ": " + formats::SystemErrorText(io.GetLastError());
  return false;
}

}  // namespace sx::rescue
