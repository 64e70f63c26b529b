#include "rescue/replace_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace sx::rescue {

bool ReplaceFileWith(const std::string& path, std::span<const std::uint8_t> bytes,
                     std::string& error) {
  namespace fs = std::filesystem;
  const std::string fresh = path + ".new";
  {
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      out.close();
    }
    if (!out) {
      error = fresh + ": " + std::strerror(errno);
      std::error_code ignored;
      fs::remove(fresh, ignored);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(fresh, path, ec);
  if (ec) {
    error = path + ": " + ec.message();
    fs::remove(fresh, ec);
    return false;
  }
  return true;
}

}  // namespace sx::rescue
