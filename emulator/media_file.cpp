#include "emulator/media_file.h"

#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "emulator/host_files.h"
#include "emulator/imd.h"
#include "emulator/physical_formats.h"
#include "platform/floppy_driver.h"
#include "platform/leftovers.h"

namespace sx::emulator {

#ifndef _WIN32
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

 private:
  int fd_;
};

// Where a write to `path` lands: the file at the end of its symbolic links,
// so that a link stays a link and its target gets the bytes. 0 or an errno.
int FinalTarget(const std::string& path, std::string& target) {
  namespace fs = std::filesystem;
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st{};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(target.c_str(), link, sizeof link);
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) == sizeof link) return ENAMETOOLONG;
    fs::path next(std::string(link, static_cast<std::size_t>(n)));
    if (next.is_relative()) next = fs::path(target).parent_path() / next;
    target = next.string();
  }
  return ELOOP;
}

// A new file in the folder of `target` under a name no one can guess, made
// by this call alone (never an existing file or link planted there), so the
// rename stays within one file system. The descriptor, or -1 with errno.
int CreateTemporaryBeside(const std::string& target, std::string& tmp) {
  // What killed writers of this file left is cleared on the way.
  platform::RemoveLeftoversOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    tmp = platform::TemporaryNameBeside(target, random);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A replaced file keeps its permissions, a private medium stays private,
// and its owner and group as far as the process may set them (root
// rewriting another user's medium).
int KeepMode(int fd, const std::string& target) {
  struct stat st{};
  if (::stat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  const bool owned = ::fchown(fd, st.st_uid, st.st_gid) == 0 ||
                     ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
  static_cast<void>(owned);
  return ::fchmod(fd, st.st_mode & 07777) == 0 ? 0 : errno;
}

int WriteAll(int fd, const void* bytes, std::size_t size) {
  const char* p = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// The rename itself survives a power cut only once the folder is on disk.
// The file is in place by then, so a folder that cannot be synced (some
// file systems refuse) is no failure.
void SyncFolderOf(const std::string& target) {
  std::string folder = std::filesystem::path(target).parent_path().string();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace
#endif

std::string FreeImdPath(const std::string& path) {
  // Another file of that name is not this medium's to replace.
  std::string imd = path + ".imd";
  for (int n = 2; StatFile(imd).exists && n < 1000; ++n)
    imd = path + "." + std::to_string(n) + ".imd";
  return imd;
}

bool IsImdPath(const std::string& path) { return imd::IsImdPath(path); }

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes,
                                         const std::string& what, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = path + ": " + why;
    return std::nullopt;
  };
  const std::string tooLarge = "too large for " + what + " (more than " + std::to_string(maxBytes) + " bytes)";
#ifndef _WIN32
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  const Fd closer(fd);
  // A regular file says its size; devices and pipes are read until they
  // pass the bound.
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > maxBytes)
    return fail(tooLarge);
  // Straight into the bytes kept, room made as they come: the size a
  // regular file says first, then a chunk at a time past it.
  std::string bytes;
  std::size_t have = 0;
  constexpr std::size_t kChunk = 65536;
  if (S_ISREG(st.st_mode)) bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  for (;;) {
    if (bytes.size() - have == 0) bytes.resize(have + kChunk);
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) {
      bytes.resize(have);
      return bytes;
    }
    if (have + static_cast<std::size_t>(n) > maxBytes) return fail(tooLarge);
    have += static_cast<std::size_t>(n);
  }
#else
  // Windows builds have the emulated drives for tests only.
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(std::strerror(errno));
  std::string bytes;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    const auto n = static_cast<std::size_t>(in.gcount());
    if (bytes.size() + n > maxBytes) return fail(tooLarge);
    bytes.append(chunk, n);
  }
  if (in.bad()) return fail(std::strerror(errno));
  return bytes;
#endif
}

bool WriteFileAtomically(const std::string& path, const void* bytes, std::size_t size,
                         std::string* error) {
#ifndef _WIN32
  auto fail = [&](int code) {
    if (error) *error = path + ": " + std::strerror(code);
    return false;
  };
  std::string target;
  if (int code = FinalTarget(path, target); code != 0) return fail(code);
  std::string tmp;
  const int fd = CreateTemporaryBeside(target, tmp);
  if (fd < 0) return fail(errno);
  int code = KeepMode(fd, target);
  if (code == 0) code = WriteAll(fd, bytes, size);
  if (code == 0 && ::fsync(fd) != 0) code = errno;
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) code = errno;
  if (code != 0) {
    ::unlink(tmp.c_str());
    return fail(code);
  }
  SyncFolderOf(target);
  return true;
#else
  // Windows builds have the emulated drives for tests only.
  const std::string tmp = path + ".part." + std::to_string(ProcessId());
  std::error_code ignored;
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (out) out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    out.close();
    if (!out) {
      if (error) *error = path + ": " + std::strerror(errno);
      std::filesystem::remove(tmp, ignored);
      return false;
    }
  }
  // Replaces the old file in one step.
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    if (error) *error = path + ": " + ec.message();
    std::filesystem::remove(tmp, ignored);
    return false;
  }
  return true;
#endif
}

namespace {

// A regular file of the format's size goes straight into the medium's
// sectors, a chunk at a time, instead of through a copy of the whole file;
// none for any other file, which the whole read then tells what is wrong
// with.
std::optional<Medium> StreamRaw(const std::string& path, const PhysicalFormat& format) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) || ec ||
      std::filesystem::file_size(path, ec) != format.TotalBytes() || ec)
    return std::nullopt;
  constexpr std::size_t kChunk = 65536;
  std::vector<char> buffer(kChunk);
  std::ifstream in;
  in.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  in.open(path, std::ios::binary);
  if (!in) return std::nullopt;
  return MediumFromRawPieces(format, [&](std::uint8_t* to, std::size_t n) {
    const auto count = static_cast<std::streamsize>(n);
    if (to == nullptr) return static_cast<bool>(in.seekg(count, std::ios::cur));
    in.read(reinterpret_cast<char*>(to), count);
    return in.gcount() == count;
  });
}

std::optional<Medium> LoadRaw(const std::string& path, std::uint32_t format, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<Medium> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::string why;
  if (format == 0) {
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) > 0 && !ec)
      return fail(path + ": a raw image needs its format identifier");
    if (!ReadWholeFile(path, 0, "a blank medium", &why)) return fail(why);
    return Medium{};
  }
  const PhysicalFormat* f = FindPhysicalFormat(format);
  const std::string id = platform::floppy::HexText(format);
  if (f == nullptr) return fail(path + ": format " + id + " is not one the driver knows");
  if (auto medium = StreamRaw(path, *f)) return medium;
  auto bytes = ReadWholeFile(path, f->TotalBytes(), "a raw image of format " + id, &why);
  if (!bytes) return fail(why);
  auto medium = MediumFromRaw(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), *f, &why);
  if (!medium) return fail(path + ": " + why);
  return medium;
}

}  // namespace

std::optional<Medium> LoadMediumFile(const std::string& path, std::uint32_t format,
                                     std::string* error) {
  try {
    if (!IsImdPath(path)) return LoadRaw(path, format, error);
    return LoadImd(path);
  } catch (const ImdError& e) {
    if (error) *error = e.what();
  } catch (const std::bad_alloc&) {
    if (error) *error = path + ": not enough memory to load the medium";
  }
  return std::nullopt;
}

namespace {

bool SaveMedium(std::string& path, const Medium& medium, std::uint32_t& format,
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

}  // namespace

bool SaveMediumFile(std::string& path, const Medium& medium, std::uint32_t& format,
                    std::string* error) {
  try {
    return SaveMedium(path, medium, format, error);
  } catch (const std::bad_alloc&) {
    if (error) *error = path + ": not enough memory to save the medium";
    return false;
  }
}

}  // namespace sx::emulator
