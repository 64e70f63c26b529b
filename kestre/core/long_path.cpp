#include "kestre/core/long_path.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <filesystem>
#include <system_error>
#endif

namespace sx::kestre {

std::string LongPathOf(const std::string& path) {
  if (path.empty()) return {};
#if defined(_WIN32)
  const DWORD size = ::GetLongPathNameA(path.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::string out(size, '\0');
  const DWORD written = ::GetLongPathNameA(path.c_str(), out.data(), size);
  if (written == 0 || written >= size) return {};
  out.resize(written);
  return out;
#else
  // Away from Windows there are no short names: a file's path is its long form.
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(path), error) ? path : std::string();
#endif
}

}  // namespace sx::kestre
