/*
 * Takes fingerprints of files, to tell whether one changed, and holds exclusive locks through the
 * operating system. Each platform supplies its own FileLock::Handle with the same Open() and
 * Lock(), and the shared FileLock code drives them in that order. A live handle_ means the lock is
 * held; on failure it is reset, and failure_ and openFailed_ keep the reason. Destroying the
 * handle closes the file, which releases the lock.
 */
#include "emulator/host_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include "platform/win32_types.h"
#include <process.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sx::emulator {

namespace fs = std::filesystem;

Stamp StatFile(const std::string& path) {
  Stamp s;
  std::error_code ec;
  // A directory or an unreadable path gives the same empty stamp as a missing file.
  if (path.empty() || !fs::is_regular_file(path, ec)) return s;
  s.exists = true;
  s.size = fs::file_size(path, ec);
  s.modified = fs::last_write_time(path, ec).time_since_epoch().count();
#ifndef _WIN32
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
  }
#endif
  return s;
}

#ifdef _WIN32

// The system's text for the last error.
static std::string LastErrorText() {
  char text[256] = {};
  const DWORD error = ::GetLastError();
  if (::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                       0, text, sizeof text, nullptr) == 0) {
    return "error " + std::to_string(error);
  }
  std::string s(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// LockFileEx on the file's first byte.
struct FileLock::Handle {
  HANDLE file = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  }
  bool Open(const std::string& path) {
    // Sharing everything lets other processes open the file too, so that the lock and not the open
    // decides who waits.
    file = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != INVALID_HANDLE_VALUE;
  }
  // False when another holds it (without waiting) or on another failure,
  // which `failure` then names.
  bool Lock(bool wait, std::string& failure) {
    OVERLAPPED at{};
    const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
    if (::LockFileEx(file, flags, 0, 1, 0, &at)) return true;
    // A lock violation just means that somebody else holds it, so `failure` stays empty.
    if (::GetLastError() != ERROR_LOCK_VIOLATION) failure = LastErrorText();
    return false;
  }
};

unsigned long ProcessId() { return static_cast<unsigned long>(::_getpid()); }

#else

static std::string LastErrorText() { return std::strerror(errno); }

// An flock on the descriptor.
struct FileLock::Handle {
  int fd = -1;
  ~Handle() {
    if (fd >= 0) ::close(fd);
  }
  bool Open(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy would
    // hold the lock after it is dropped here.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    return fd >= 0;
  }
  bool Lock(bool wait, std::string& failure) {
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
      // A signal can interrupt the wait, which is neither a refusal nor a failure, so try again.
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) failure = LastErrorText();
      return false;
    }
    return true;
  }
};

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

#endif

FileLock::FileLock(const std::string& path, bool wait) : handle_(std::make_unique<Handle>()) {
  if (!handle_->Open(path)) {
    // Read the error before the reset, as closing or freeing may overwrite it.
    failure_ = LastErrorText();
    openFailed_ = true;
    handle_.reset();
  } else if (!handle_->Lock(wait, failure_)) {
    handle_.reset();
  }
}

FileLock::~FileLock() = default;

bool FileLock::Held() const { return handle_ != nullptr; }

bool FileLock::HeldElsewhere(const std::string& path) {
  // The probe takes the lock for a moment when it is free, creating the file if missing, and drops
  // it on return. A file that cannot be opened counts as not held.
  FileLock probe(path, false);
  return !probe.Held() && !probe.OpenFailed();
}

}  // namespace sx::emulator
