#include "emulator/media_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include "emulator/imd.h"
#include "emulator/physical_formats.h"
#include "platform/floppy_driver.h"

namespace sx::emulator {

std::string FreeImdPath(const std::string& path) {
  // Another file of that name is not this medium's to replace.
  std::string imd = path + ".imd";
  for (int n = 2; ::access(imd.c_str(), F_OK) == 0 && n < 1000; ++n)
    imd = path + "." + std::to_string(n) + ".imd";
  return imd;
}

bool IsImdPath(const std::string& path) { return imd::IsImdPath(path); }

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) {
    if (error) *error = path + ": read failed";
    return std::nullopt;
  }
  return s.str();
}

bool WriteFileAtomically(const std::string& path, const void* bytes, std::size_t size,
                         std::string* error) {
  const std::string tmp = path + ".part." + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  const char* p = static_cast<const char*>(bytes);
  std::size_t left = size;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n <= 0) {
      if (error) *error = path + ": " + std::strerror(errno);
      ::close(fd);
      ::unlink(tmp.c_str());
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

std::optional<Medium> LoadMediumFile(const std::string& path, std::uint32_t format,
                                     std::string* error) {
  if (IsImdPath(path)) {
    try {
      return LoadImd(path);
    } catch (const ImdError& e) {
      if (error) *error = e.what();
      return std::nullopt;
    }
  }
  std::string why;
  auto bytes = ReadWholeFile(path, &why);
  if (!bytes) {
    if (error) *error = why;
    return std::nullopt;
  }
  if (format == 0) {
    if (bytes->empty()) return Medium{};
    if (error) *error = path + ": a raw image needs its format identifier";
    return std::nullopt;
  }
  const PhysicalFormat* f = FindPhysicalFormat(format);
  if (f == nullptr) {
    if (error) *error = path + ": format " + platform::floppy::HexText(format) + " is not one the driver knows";
    return std::nullopt;
  }
  auto medium = MediumFromRaw(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), *f, &why);
  if (!medium && error) *error = path + ": " + why;
  return medium;
}

bool SaveMediumFile(std::string& path, const Medium& medium, std::uint32_t& format,
                    std::string* error) {
  auto saveImd = [&](const std::string& to) {
    try {
      SaveImd(medium, to);
      return true;
    } catch (const ImdError& e) {
      if (error) *error = e.what();
      return false;
    }
  };
  if (IsImdPath(path)) {
    if (!saveImd(path)) return false;
    format = 0;
    return true;
  }
  if (medium.Blank()) {
    if (!WriteFileAtomically(path, "", 0, error)) return false;
    format = 0;
    return true;
  }
  for (std::uint32_t id : {format, medium.formatId}) {
    const PhysicalFormat* f = id != 0 ? FindPhysicalFormat(id) : nullptr;
    if (f == nullptr || !FitsRaw(medium, *f)) continue;
    const std::vector<std::uint8_t> raw = RawFromMedium(medium, *f);
    if (!WriteFileAtomically(path, raw.data(), raw.size(), error)) return false;
    format = id;
    return true;
  }
  const std::string imd = FreeImdPath(path);
  if (!saveImd(imd)) return false;
  path = imd;
  format = 0;
  return true;
}

}  // namespace sx::emulator
