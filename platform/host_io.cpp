#include "platform/host_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error_codes.h"

namespace sx::platform {
namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

BOOL Fail(DWORD error) {
  t_lastError = error;
  return FALSE;
}

HANDLE FailHandle(DWORD error) {
  t_lastError = error;
  return INVALID_HANDLE_VALUE;
}

DWORD FromErrno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return ERROR_DISK_FULL;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EIO: return ERROR_IO_DEVICE;
    case EFAULT: return ERROR_NOACCESS;
    default: return ERROR_GEN_FAILURE;
  }
}

// Windows tells a missing file from a missing folder on the way to it.
DWORD MissingError(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
  std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
  struct stat st {};
  if (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_FILE_NOT_FOUND;
  return ERROR_PATH_NOT_FOUND;
}

DWORD OpenError(int e, const std::string& path) {
  return e == ENOENT ? MissingError(path) : FromErrno(e);
}

// Where a write to `path` lands: the file at the end of its symbolic links,
// so that a link stays a link and its target is replaced. 0 or an errno.
int FinalTarget(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::vector<char> link(PATH_MAX);
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) == link.size()) return ENAMETOOLONG;
    std::string next(link.data(), static_cast<std::size_t>(n));
    const std::size_t slash = target.find_last_of('/');
    if (next.front() != '/' && slash != std::string::npos)
      next = target.substr(0, slash + 1) + next;
    target = next;
  }
  return ELOOP;
}

// The bytes of `from` over the file `to`, for a move between file systems.
// 0 or an errno.
int CopyOver(const char* from, const std::string& to) {
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    const int e = errno;
    ::close(in);
    return e;
  }
  int e = 0;
  std::vector<char> chunk(65536);
  for (ssize_t n; e == 0 && (n = ::read(in, chunk.data(), chunk.size())) != 0;) {
    if (n < 0) {
      if (errno != EINTR) e = errno;
      continue;
    }
    for (ssize_t done = 0; e == 0 && done < n;) {
      const ssize_t w = ::write(out, chunk.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno != EINTR) e = errno;
      if (w > 0) done += w;
    }
  }
  if (::close(out) != 0 && e == 0) e = errno;
  ::close(in);
  return e;
}

// A plain file that keeps the disk of a device: the device's own.
bool HeldByDevice(const std::string& path) {
  DeviceProvider* provider = CurrentDeviceProvider();
  return provider != nullptr && provider->DriveHoldingFile(path) != 0;
}

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// "\\.\X:" exactly (or the "\\?\" spelling Windows also takes): the
// device itself, not a file on it.
bool DevicePathLetter(std::string_view name, char& letter) {
  if (name.size() != 6 || (name.substr(0, 4) != "\\\\.\\" && name.substr(0, 4) != "\\\\?\\") ||
      !IsLetter(name[4]) || name[5] != ':')
    return false;
  letter = Upper(name[4]);
  return true;
}

// Other names in the device namespaces exist only on Windows.
bool IsDeviceNamespace(std::string_view name) {
  return name.substr(0, 4) == "\\\\.\\" || name.substr(0, 4) == "\\\\?\\";
}

// Roots of lettered drives: "X:\", "\\.\X:\" and "X:", which Windows
// takes as the current folder of that drive. Gives the root in the form
// with the backslash and the letter in upper case.
bool DriveRoot(std::string_view root, std::string& normalised) {
  if ((root.size() == 2 || (root.size() == 3 && root[2] == '\\')) && IsLetter(root[0]) &&
      root[1] == ':') {
    normalised = std::string(1, Upper(root[0])) + ":\\";
    return true;
  }
  if (root.size() == 7 && root.substr(0, 4) == "\\\\.\\" && IsLetter(root[4]) && root[5] == ':' &&
      root[6] == '\\') {
    normalised = std::string(root);
    normalised[4] = Upper(root[4]);
    return true;
  }
  return false;
}

}  // namespace

struct HostIo::Object {
  enum class Kind { File, Device };

  Kind kind = Kind::File;
  bool canRead = false;
  bool canWrite = false;
  DWORD share = 0;
  // Identity of a plain file, for the sharing check.
  dev_t dev = 0;
  ino_t ino = 0;

  // Guards what follows; held for the whole of one call on the handle.
  std::mutex mutex;
  bool closed = false;
  std::uint64_t position = 0;
  int fd = -1;
  std::unique_ptr<DeviceFile> device;

  ~Object() {
    if (fd >= 0) ::close(fd);
  }

  bool HasDataAccess() const { return canRead || canWrite; }

  // Releases the descriptor or device; false with `error` when the close
  // failed.
  bool Release(DWORD& error) {
    closed = true;
    if (device) {
      const bool ok = device->Close(error);
      device.reset();
      return ok;
    }
    if (fd < 0) return true;
    int rc = ::close(fd);
    fd = -1;
    // Linux closes the descriptor even when interrupted.
    if (rc == 0 || errno == EINTR) return true;
    error = FromErrno(errno);
    return false;
  }
};

HostIo::HostIo() = default;

HostIo::~HostIo() {
  std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(handles_);
  }
  for (auto& [value, object] : left) {
    std::lock_guard lock(object->mutex);
    DWORD ignored = ERROR_SUCCESS;
    object->Release(ignored);
  }
}

std::shared_ptr<HostIo::Object> HostIo::Find(HANDLE h) const {
  std::lock_guard lock(mutex_);
  auto it = handles_.find(reinterpret_cast<std::uintptr_t>(h));
  return it == handles_.end() ? nullptr : it->second;
}

HANDLE HostIo::Register(std::shared_ptr<Object> object) {
  std::uintptr_t value = nextHandle_;
  nextHandle_ += 4;
  handles_.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::size_t HostIo::OpenHandleCount() const {
  std::lock_guard lock(mutex_);
  return handles_.size();
}

HANDLE HostIo::CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                           DWORD flagsAndAttributes) {
  if (name == nullptr) return FailHandle(ERROR_INVALID_PARAMETER);
  if (creation < CREATE_NEW || creation > TRUNCATE_EXISTING) return FailHandle(ERROR_INVALID_PARAMETER);
  // Read, write and delete sharing are the only share bits there are.
  if ((share & ~DWORD{0x7}) != 0) return FailHandle(ERROR_INVALID_PARAMETER);
  char letter = 0;
  if (DevicePathLetter(name, letter)) return OpenDevice(letter, access, share, creation, flagsAndAttributes);
  if (IsDeviceNamespace(name)) return FailHandle(ERROR_FILE_NOT_FOUND);
  return OpenFile(name, access, share, creation);
}

HANDLE HostIo::OpenDevice(char letter, DWORD access, DWORD share, DWORD creation, DWORD flags) {
  DeviceProvider* provider = CurrentDeviceProvider();
  if (provider == nullptr) return FailHandle(ERROR_FILE_NOT_FOUND);
  const std::string path = std::string("\\\\.\\") + letter + ":";
  DWORD error = ERROR_SUCCESS;
  std::unique_ptr<DeviceFile> file = provider->Open(path, access, share, creation, flags, error);
  if (!file) return FailHandle(error != ERROR_SUCCESS ? error : ERROR_FILE_NOT_FOUND);

  auto object = std::make_shared<Object>();
  object->kind = Object::Kind::Device;
  object->canRead = (access & GENERIC_READ) != 0;
  object->canWrite = (access & GENERIC_WRITE) != 0;
  object->share = share;
  object->device = std::move(file);
  HANDLE h;
  {
    std::lock_guard lock(mutex_);
    h = Register(std::move(object));
  }
  t_lastError = ERROR_SUCCESS;
  return h;
}

HANDLE HostIo::OpenFile(const char* name, DWORD access, DWORD share, DWORD creation) {
  const std::string path(name);
  if (path.empty()) return FailHandle(ERROR_PATH_NOT_FOUND);

  const bool wantRead = (access & GENERIC_READ) != 0;
  const bool wantWrite = (access & GENERIC_WRITE) != 0;
  const bool truncating = creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING;
  if (creation == TRUNCATE_EXISTING && !wantWrite) return FailHandle(ERROR_INVALID_PARAMETER);

  // Truncation is done after the sharing check, so it needs a writable descriptor.
  int mode = O_RDONLY;
  if (wantWrite || truncating) mode = wantRead ? O_RDWR : O_WRONLY;
  mode |= O_CLOEXEC | O_NOCTTY;

  auto openExisting = [&]() {
    int fd = ::open(path.c_str(), mode);
#ifdef O_PATH
    // A query handle needs no read permission, as on Windows.
    if (fd < 0 && errno == EACCES && !wantRead && !wantWrite && !truncating)
      fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
#endif
    return fd;
  };

  int fd = -1;
  bool existed = false;
  switch (creation) {
    case CREATE_NEW:
      fd = ::open(path.c_str(), mode | O_CREAT | O_EXCL, 0666);
      break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
      // Create exclusively first, to know whether the file was there.
      for (int attempt = 0; attempt < 8; ++attempt) {
        fd = ::open(path.c_str(), mode | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST) break;
        fd = openExisting();
        if (fd >= 0) {
          existed = true;
          break;
        }
        if (errno != ENOENT) break;  // removed in between: try again
      }
      break;
    default:  // OPEN_EXISTING, TRUNCATE_EXISTING
      fd = openExisting();
      existed = fd >= 0;
      break;
  }
  if (fd < 0) return FailHandle(OpenError(errno, path));

  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    DWORD error = FromErrno(errno);
    ::close(fd);
    return FailHandle(error);
  }
  // Win32 opens a folder only with backup semantics, which the programs never ask for.
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return FailHandle(ERROR_ACCESS_DENIED);
  }

  auto object = std::make_shared<Object>();
  object->kind = Object::Kind::File;
  object->canRead = wantRead;
  object->canWrite = wantWrite;
  object->share = share;
  object->dev = st.st_dev;
  object->ino = st.st_ino;
  object->fd = fd;

  // Replacing the contents counts as writing for the sharing check.
  const bool checkRead = wantRead;
  const bool checkWrite = wantWrite || (truncating && existed);
  // The file of a drive's disk is open in the drive, which shares no writing.
  if (checkWrite && existed && HeldByDevice(path)) {
    ::close(fd);
    return FailHandle(ERROR_SHARING_VIOLATION);
  }

  HANDLE h;
  {
    std::lock_guard lock(mutex_);
    if (checkRead || checkWrite) {
      for (const auto& [value, other] : handles_) {
        if (other->kind != Object::Kind::File || other->dev != st.st_dev || other->ino != st.st_ino ||
            !other->HasDataAccess())
          continue;
        bool conflict = (checkRead && (other->share & FILE_SHARE_READ) == 0) ||
                        (checkWrite && (other->share & FILE_SHARE_WRITE) == 0) ||
                        (other->canRead && (share & FILE_SHARE_READ) == 0) ||
                        (other->canWrite && (share & FILE_SHARE_WRITE) == 0);
        if (conflict) {
          ::close(fd);
          object->fd = -1;
          return FailHandle(ERROR_SHARING_VIOLATION);
        }
      }
    }
    if (truncating && existed && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
      DWORD error = FromErrno(errno);
      ::close(fd);
      object->fd = -1;
      return FailHandle(error);
    }
    h = Register(std::move(object));
  }
  const bool reportsExisting = existed && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS);
  t_lastError = reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
  return h;
}

BOOL HostIo::ReadFile(HANDLE h, void* buffer, DWORD toRead, DWORD* read) {
  if (read != nullptr) *read = 0;
  auto object = Find(h);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  std::lock_guard lock(object->mutex);
  if (object->closed) return Fail(ERROR_INVALID_HANDLE);
  if (!object->canRead) return Fail(ERROR_ACCESS_DENIED);
  if (buffer == nullptr && toRead > 0) return Fail(ERROR_NOACCESS);

  if (object->kind == Object::Kind::Device) {
    DWORD done = 0;
    DWORD error = ERROR_SUCCESS;
    bool ok = object->device->Read(object->position, buffer, toRead, done, error);
    if (done > toRead) done = toRead;
    object->position += done;
    if (read != nullptr) *read = done;
    return ok ? TRUE : Fail(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
  }

  DWORD total = 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (total < toRead) {
    ssize_t n = ::pread(object->fd, bytes + total, toRead - total,
                        static_cast<off_t>(object->position + total));
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      object->position += total;
      if (read != nullptr) *read = total;
      return Fail(FromErrno(e));
    }
    if (n == 0) break;  // end of file: success with what there was
    total += static_cast<DWORD>(n);
  }
  object->position += total;
  if (read != nullptr) *read = total;
  return TRUE;
}

BOOL HostIo::WriteFile(HANDLE h, const void* buffer, DWORD toWrite, DWORD* written) {
  if (written != nullptr) *written = 0;
  auto object = Find(h);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  std::lock_guard lock(object->mutex);
  if (object->closed) return Fail(ERROR_INVALID_HANDLE);
  if (!object->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (buffer == nullptr && toWrite > 0) return Fail(ERROR_NOACCESS);

  if (object->kind == Object::Kind::Device) {
    DWORD done = 0;
    DWORD error = ERROR_SUCCESS;
    bool ok = object->device->Write(object->position, buffer, toWrite, done, error);
    if (done > toWrite) done = toWrite;
    object->position += done;
    if (written != nullptr) *written = done;
    return ok ? TRUE : Fail(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
  }

  DWORD total = 0;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (total < toWrite) {
    ssize_t n = ::pwrite(object->fd, bytes + total, toWrite - total,
                         static_cast<off_t>(object->position + total));
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      object->position += total;
      if (written != nullptr) *written = total;
      return Fail(FromErrno(e));
    }
    if (n == 0) {  // no progress and no error: treat as a full disk rather than spin
      object->position += total;
      if (written != nullptr) *written = total;
      return Fail(ERROR_DISK_FULL);
    }
    total += static_cast<DWORD>(n);
  }
  object->position += total;
  if (written != nullptr) *written = total;
  return TRUE;
}

DWORD HostIo::SetFilePointer(HANDLE h, LONG distanceLow, LONG* distanceHigh, DWORD method) {
  auto object = Find(h);
  if (!object) {
    t_lastError = ERROR_INVALID_HANDLE;
    return INVALID_SET_FILE_POINTER;
  }
  std::lock_guard lock(object->mutex);
  if (object->closed) {
    t_lastError = ERROR_INVALID_HANDLE;
    return INVALID_SET_FILE_POINTER;
  }

  // With a high part the two halves form one signed 64-bit distance;
  // without one the low part alone is signed.
  std::int64_t distance = distanceLow;
  if (distanceHigh != nullptr) {
    std::uint64_t bits = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(*distanceHigh)) << 32) |
                         static_cast<std::uint32_t>(distanceLow);
    distance = static_cast<std::int64_t>(bits);
  }

  std::int64_t base = 0;
  switch (method) {
    case FILE_BEGIN: break;
    case FILE_CURRENT: base = static_cast<std::int64_t>(object->position); break;
    case FILE_END: {
      // A device reports no size of its own here.
      if (object->kind == Object::Kind::Device) {
        t_lastError = ERROR_INVALID_PARAMETER;
        return INVALID_SET_FILE_POINTER;
      }
      struct stat st {};
      if (::fstat(object->fd, &st) != 0) {
        t_lastError = FromErrno(errno);
        return INVALID_SET_FILE_POINTER;
      }
      base = st.st_size;
      break;
    }
    default:
      t_lastError = ERROR_INVALID_PARAMETER;
      return INVALID_SET_FILE_POINTER;
  }

  std::int64_t target = 0;
  if (__builtin_add_overflow(base, distance, &target)) {
    t_lastError = distance < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER;
    return INVALID_SET_FILE_POINTER;
  }
  if (target < 0) {
    t_lastError = ERROR_NEGATIVE_SEEK;
    return INVALID_SET_FILE_POINTER;
  }
  // Without a high part there is nowhere to return a position past 4 GiB.
  if (distanceHigh == nullptr && target > std::int64_t{0xFFFFFFFF}) {
    t_lastError = ERROR_INVALID_PARAMETER;
    return INVALID_SET_FILE_POINTER;
  }

  object->position = static_cast<std::uint64_t>(target);
  const auto low = static_cast<DWORD>(object->position & 0xFFFFFFFFu);
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(object->position >> 32);
  // A real position whose low half is 0xFFFFFFFF is told from failure by
  // a cleared last error.
  if (low == INVALID_SET_FILE_POINTER) t_lastError = ERROR_SUCCESS;
  return low;
}

BOOL HostIo::SetEndOfFile(HANDLE h) {
  auto object = Find(h);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  std::lock_guard lock(object->mutex);
  if (object->closed) return Fail(ERROR_INVALID_HANDLE);
  if (object->kind == Object::Kind::Device) return Fail(ERROR_INVALID_FUNCTION);
  if (!object->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (object->position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    return Fail(ERROR_INVALID_PARAMETER);
  if (::ftruncate(object->fd, static_cast<off_t>(object->position)) != 0)
    return Fail(FromErrno(errno));
  return TRUE;
}

BOOL HostIo::DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out,
                             DWORD outSize, DWORD* returned) {
  if (returned != nullptr) *returned = 0;
  auto object = Find(h);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  std::lock_guard lock(object->mutex);
  if (object->closed) return Fail(ERROR_INVALID_HANDLE);
  if (object->kind != Object::Kind::Device) return Fail(ERROR_INVALID_FUNCTION);
  // The access a request code demands (its bits 14-15) must have been
  // granted to the handle, as Windows' I/O manager insists.
  const DWORD required = (code >> 14) & 0x3;
  if (((required & FILE_READ_ACCESS) != 0 && !object->canRead) ||
      ((required & FILE_WRITE_ACCESS) != 0 && !object->canWrite))
    return Fail(ERROR_ACCESS_DENIED);
  if ((in == nullptr && inSize > 0) || (out == nullptr && outSize > 0)) return Fail(ERROR_NOACCESS);

  DWORD count = 0;
  DWORD error = ERROR_SUCCESS;
  bool ok = object->device->Control(code, in, inSize, out, outSize, count, error);
  if (count > outSize) count = outSize;
  if (returned != nullptr) *returned = count;
  return ok ? TRUE : Fail(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
}

BOOL HostIo::CloseHandle(HANDLE h) {
  std::shared_ptr<Object> object;
  {
    std::lock_guard lock(mutex_);
    auto it = handles_.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == handles_.end()) return Fail(ERROR_INVALID_HANDLE);
    object = std::move(it->second);
    handles_.erase(it);
  }
  // Waits for a call still running on the handle in another thread.
  std::lock_guard lock(object->mutex);
  DWORD error = ERROR_SUCCESS;
  if (!object->Release(error)) return Fail(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE);
  return TRUE;
}

BOOL HostIo::MoveFileExA(const char* from, const char* to, DWORD flags) {
  if (from == nullptr || to == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::string target;
  if (int e = FinalTarget(to, target); e != 0) return Fail(FromErrno(e));
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && (flags & MOVEFILE_REPLACE_EXISTING) == 0) return Fail(ERROR_ALREADY_EXISTS);
  if (exists && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (exists && HeldByDevice(target)) return Fail(ERROR_SHARING_VIOLATION);
  // A rewritten file keeps its permissions, as users of a POSIX system
  // expect of a file a program replaces.
  if (exists) ::chmod(from, st.st_mode & 07777);
  if (::rename(from, target.c_str()) == 0) return TRUE;
  if (errno != EXDEV || (flags & MOVEFILE_COPY_ALLOWED) == 0) return Fail(FromErrno(errno));
  if (int e = CopyOver(from, target); e != 0) return Fail(FromErrno(e));
  ::unlink(from);
  return TRUE;
}

BOOL HostIo::DeleteFileA(const char* name) {
  if (name == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  struct stat st {};
  if (::lstat(name, &st) == 0 && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (::unlink(name) != 0) return Fail(OpenError(errno, name));
  return TRUE;
}

DWORD HostIo::GetFileAttributesA(const char* name) {
  struct stat st {};
  if (name == nullptr || ::stat(name, &st) != 0) {
    t_lastError = name == nullptr ? ERROR_INVALID_PARAMETER : OpenError(errno, name);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // Character devices, pipes and sockets: nothing a program may replace.
  if (!S_ISREG(st.st_mode)) return FILE_ATTRIBUTE_DEVICE;
  return (st.st_mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

DWORD HostIo::GetLastError() { return t_lastError; }

void HostIo::SetLastError(DWORD error) { t_lastError = error; }

DWORD HostIo::FormatMessageA(DWORD flags, DWORD messageId, DWORD /*languageId*/, char* buffer,
                             DWORD size) {
  constexpr DWORD kAllowed = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (flags & ~kAllowed) != 0) {
    t_lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  const ErrorCodeInfo* info = FindErrorCode(messageId);
  if (info == nullptr) {
    t_lastError = ERROR_MR_MID_NOT_FOUND;
    return 0;
  }
  const std::size_t length = info->text.size();
  if (buffer == nullptr || length + 1 > size) {
    t_lastError = ERROR_INSUFFICIENT_BUFFER;
    return 0;
  }
  std::memcpy(buffer, info->text.data(), length);
  buffer[length] = '\0';
  return static_cast<DWORD>(length);
}

UINT HostIo::GetDriveTypeA(const char* rootPath) {
  // Null means the current folder's root, which here is always a fixed disk.
  if (rootPath == nullptr) return DRIVE_FIXED;
  std::string_view root(rootPath);
  std::string normalised;
  if (DriveRoot(root, normalised)) {
    DeviceProvider* provider = CurrentDeviceProvider();
    return provider != nullptr ? provider->DriveType(normalised) : DRIVE_NO_ROOT_DIR;
  }
  if (!root.empty() && root.front() == '/') {
    struct stat st {};
    if (::stat(rootPath, &st) == 0 && S_ISDIR(st.st_mode)) return DRIVE_FIXED;
  }
  return DRIVE_NO_ROOT_DIR;
}

UINT HostIo::SetErrorMode(UINT mode) { return errorMode_.exchange(mode); }

DWORD HostIo::GetLogicalDrives() {
  DeviceProvider* provider = CurrentDeviceProvider();
  return provider != nullptr ? provider->LogicalDrives() : 0;
}

}  // namespace sx::platform
