#include "platform/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#ifdef _WIN32
#include "platform/file_names.h"
#include "platform/replacing_file.h"
#else
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/leftovers.h"
#include "platform/posix_files.h"
#endif

#include "platform/device_io.h"

namespace sx::platform {

static_assert(kFileTooLarge == ERROR_FILE_TOO_LARGE);
static_assert(Status::kGeneralFailure == ERROR_GEN_FAILURE);

namespace {

constexpr std::size_t kChunk = 65536;
constexpr DWORD kUserDefaultLanguage = 0x0400;

Status TooLarge() { return Status::Failure(kFileTooLarge, {}); }

#ifndef _WIN32

Status Errno(int e) { return Status::Failure(FromErrno(e), std::strerror(e)); }

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

 private:
  int fd_;
};

// A new file in the folder of `target` under a name no one can guess, made
// by this call alone (never an existing file or link planted there), so the
// rename stays within one file system. The descriptor, or -1 with errno.
int CreateTemporaryBeside(const std::string& target, std::string& tmp) {
  // What killed writers of this file left is cleared on the way.
  RemoveLeftoversOf(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    tmp = TemporaryNameBeside(target, random);
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// A replaced file keeps its permissions, a private file stays private, and
// its owner and group as far as the process may set them (root rewriting
// another user's file).
int KeepMode(int fd, const std::string& target) {
  struct stat st{};
  if (::stat(target.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  const bool owned = ::fchown(fd, st.st_uid, st.st_gid) == 0 ||
                     ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
  static_cast<void>(owned);
  return ::fchmod(fd, st.st_mode & 07777) == 0 ? 0 : errno;
}

int WriteAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t size = bytes.size();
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

#else

Status LastError() {
  const DWORD code = ::GetLastError();
  return Status::Failure(code, ErrorText(code));
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { ::CloseHandle(h_); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

 private:
  HANDLE h_;
};

#endif

}  // namespace

#ifndef _WIN32

Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    return Status::Failure(OpenError(e, path), std::strerror(e));
  }
  const Fd closer(fd);
  struct stat st{};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular && static_cast<std::uint64_t>(st.st_size) > maxBytes) return TooLarge();
  // Straight into the bytes kept, room made as they come: the size a
  // regular file says first, then a chunk at a time past it.
  std::string bytes;
  std::size_t have = 0;
  if (regular) bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  for (;;) {
    if (bytes.size() == have) bytes.resize(have + kChunk);
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Errno(errno);
    if (n == 0) {
      bytes.resize(have);
      return bytes;
    }
    if (have + static_cast<std::size_t>(n) > maxBytes) return TooLarge();
    have += static_cast<std::size_t>(n);
  }
}

Status ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  std::string target;
  if (const int e = FinalTarget(path, target); e != 0) return Errno(e);
  std::string tmp;
  const int fd = CreateTemporaryBeside(target, tmp);
  if (fd < 0) return Errno(errno);
  int e = KeepMode(fd, target);
  if (e == 0) e = WriteAll(fd, bytes);
  if (e == 0 && ::fsync(fd) != 0) e = errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) e = errno;
  if (e != 0) {
    ::unlink(tmp.c_str());
    return Errno(e);
  }
  SyncFolderOf(target);
  return {};
}

#else

Result<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  HANDLE h = ::CreateFileW(WideFileName(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  const Handle closer(h);
  LARGE_INTEGER size{};
  const bool regular = ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileSizeEx(h, &size);
  if (regular && static_cast<std::uint64_t>(size.QuadPart) > maxBytes) return TooLarge();
  std::string bytes;
  std::size_t have = 0;
  if (regular) bytes.resize(static_cast<std::size_t>(size.QuadPart) + 1);
  for (;;) {
    if (bytes.size() == have) bytes.resize(have + kChunk);
    DWORD n = 0;
    const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - have, kChunk));
    if (!::ReadFile(h, bytes.data() + have, want, &n, nullptr)) {
      // A pipe's writer that has gone is its end.
      if (::GetLastError() != ERROR_BROKEN_PIPE) return LastError();
      n = 0;
    }
    if (n == 0) {
      bytes.resize(have);
      return bytes;
    }
    if (have + n > maxBytes) return TooLarge();
    have += n;
  }
}

// Windows builds have the emulated drives for tests only: the programs'
// replace serves them.
Status ReplaceWholeFile(const std::string& path, std::string_view bytes) {
  return ReplaceFileWith(path, bytes);
}

#endif

Status ReplaceWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  return ReplaceWholeFile(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ErrorText(ErrorCode code) {
  std::vector<char> text(4096, '\0');
  DWORD length = Io().FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     code, kUserDefaultLanguage, text.data(),
                                     static_cast<DWORD>(text.size()));
  if (length >= text.size()) length = static_cast<DWORD>(text.size() - 1);
  text[length] = '\0';
  std::string words(text.data());
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) words.pop_back();
  return words;
}

}  // namespace sx::platform
