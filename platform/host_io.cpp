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

#include "platform/device_handles.h"
#include "platform/error_codes.h"
#include "platform/posix_files.h"

namespace sx::platform {
namespace {

// Kept per thread, as in Win32, so a failure in one thread cannot replace the code another is
// about to fetch. Successful plain reads and writes leave it as it was.
thread_local DWORD t_lastError = ERROR_SUCCESS;

BOOL Fail(DWORD error) {
  t_lastError = error;
  return FALSE;
}

HANDLE FailHandle(DWORD error) {
  t_lastError = error;
  return INVALID_HANDLE_VALUE;
}

// The bytes of `from` over the file `to`, for a move between file systems.
// 0 or an errno.
int CopyOver(const char* from, const std::string& to) {
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  // The old contents of `to` are gone from here on, whether or not the copy succeeds; `from` is
  // only read.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    const int e = errno;
    ::close(in);
    return e;
  }
  int e = 0;
  std::vector<char> chunk(65536);
  // Ends at the end of the file or at the first real error. An interrupted read leaves e at 0 and
  // is simply repeated.
  for (ssize_t n; e == 0 && (n = ::read(in, chunk.data(), chunk.size())) != 0;) {
    if (n < 0) {
      if (errno != EINTR) e = errno;
      continue;
    }
    // write may take less than it was given, so the rest of the chunk is offered again from
    // `done`; an interrupted write moves nothing and is retried.
    for (ssize_t done = 0; e == 0 && done < n;) {
      const ssize_t w = ::write(out, chunk.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno != EINTR) e = errno;
      if (w > 0) done += w;
    }
  }
  // Some file systems report a failed write only at close, so its result counts too, unless an
  // earlier error is already held.
  if (::close(out) != 0 && e == 0) e = errno;
  ::close(in);
  return e;
}

// A plain file that keeps the disk of a device: the device's own.
bool HeldByDevice(const std::string& path) {
  DeviceProvider* provider = CurrentDeviceProvider();
  return provider != nullptr && provider->DriveHoldingFile(path) != 0;
}

// Other names in the device namespaces exist only on Windows.
bool IsDeviceNamespace(std::string_view name) {
  return name.substr(0, 4) == "\\\\.\\" || name.substr(0, 4) == "\\\\?\\";
}

}  // namespace

// State of one open plain file. The table and running calls share ownership, so an Object found
// just before CloseHandle erased its entry stays alive until that call ends. The access, share and
// identity fields are set before registration and not changed afterwards, which lets the sharing
// check read them without the object's mutex.
struct HostIo::Object {
  bool canRead = false;
  bool canWrite = false;
  DWORD share = 0;
  // Identity of a plain file, for the sharing check.
  dev_t dev = 0;
  ino_t ino = 0;

  // Guards what follows; held for the whole of one call on the handle.
  std::mutex mutex;
  // Tells a call that found the object before CloseHandle, but got the mutex after it, that the
  // handle is gone.
  bool closed = false;
  // The file pointer of the handle. Reads and writes pass it explicitly, so the descriptor's own
  // offset plays no part.
  std::uint64_t position = 0;
  int fd = -1;

  // Closes a descriptor that was not released. Code that closes it by hand must set fd to -1, or
  // the same number would be closed twice and might by then belong to another file.
  ~Object() {
    if (fd >= 0) ::close(fd);
  }

  // False for a query handle, opened with neither GENERIC_READ nor GENERIC_WRITE; the sharing
  // check ignores such handles.
  bool HasDataAccess() const { return canRead || canWrite; }

  // Releases the descriptor; false with `error` when the close failed.
  bool Release(DWORD& error) {
    closed = true;
    if (fd < 0) return true;
    int rc = ::close(fd);
    // Cleared before the result is looked at, so the destructor does not close the number again
    // even when this close failed.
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
    // Emptied by a swap so that waiting for an object's mutex below happens without holding
    // mutex_.
    left.swap(handles_);
  }
  for (auto& [value, object] : left) {
    std::lock_guard lock(object->mutex);
    DWORD ignored = ERROR_SUCCESS;
    object->Release(ignored);
  }
}

// Null for a handle that was never registered or is already closed. The returned pointer keeps the
// object alive after mutex_ is released.
std::shared_ptr<HostIo::Object> HostIo::Find(HANDLE h) const {
  std::lock_guard lock(mutex_);
  auto it = handles_.find(reinterpret_cast<std::uintptr_t>(h));
  return it == handles_.end() ? nullptr : it->second;
}

// The caller must hold mutex_, since both the counter and the table change here. Values go up by
// four and are not handed out again after a close, so a stale handle does not reach a newer file.
HANDLE HostIo::Register(std::shared_ptr<Object> object) {
  std::uintptr_t value = nextHandle_;
  nextHandle_ += 4;
  handles_.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::size_t HostIo::OpenHandleCount() const {
  std::lock_guard lock(mutex_);
  return handles_.size() + devices_.Count();
}

HANDLE HostIo::CreateFileA(const char* name, DWORD access, DWORD share, DWORD creation,
                           DWORD flagsAndAttributes) {
  if (name == nullptr) return FailHandle(ERROR_INVALID_PARAMETER);
  // The five creation values run from 1 to 5, so two comparisons cover them all.
  if (creation < CREATE_NEW || creation > TRUNCATE_EXISTING) return FailHandle(ERROR_INVALID_PARAMETER);
  // Read, write and delete sharing are the only share bits there are.
  if ((share & ~DWORD{0x7}) != 0) return FailHandle(ERROR_INVALID_PARAMETER);
  if (auto letter = DevicePathLetter(name)) {
    DWORD error = ERROR_SUCCESS;
    HANDLE h = devices_.Open(*letter, access, share, creation, flagsAndAttributes, error);
    if (h == INVALID_HANDLE_VALUE) return FailHandle(error);
    t_lastError = ERROR_SUCCESS;
    return h;
  }
  // Comes after the drive letter test because "\\.\A:" starts with the same prefix. What is left
  // would otherwise be taken for a POSIX file name containing backslashes.
  if (IsDeviceNamespace(name)) return FailHandle(ERROR_FILE_NOT_FOUND);
  return OpenFile(name, access, share, creation);
}

HANDLE HostIo::OpenFile(const char* name, DWORD access, DWORD share, DWORD creation) {
  const std::string path(name);
  if (path.empty()) return FailHandle(ERROR_PATH_NOT_FOUND);

  const bool wantRead = (access & GENERIC_READ) != 0;
  const bool wantWrite = (access & GENERIC_WRITE) != 0;
  const bool truncating = creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING;
  // Win32 demands GENERIC_WRITE for TRUNCATE_EXISTING, but not for CREATE_ALWAYS.
  if (creation == TRUNCATE_EXISTING && !wantWrite) return FailHandle(ERROR_INVALID_PARAMETER);

  // Truncation is done after the sharing check, so it needs a writable descriptor.
  int mode = O_RDONLY;
  // CREATE_ALWAYS with GENERIC_READ alone opens O_RDWR so that ftruncate can work; canWrite stays
  // false, so WriteFile is still refused on that handle.
  if (wantWrite || truncating) mode = wantRead ? O_RDWR : O_WRONLY;
  // O_CLOEXEC keeps the descriptor out of programs started with exec, and O_NOCTTY keeps a
  // terminal path from becoming the controlling terminal.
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
        // O_EXCL makes the test for existence and the creation one step. If another process
        // deletes the file between the failed creation and the plain open, the next round creates
        // it; eight rounds bound the race.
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
  // Asks about the descriptor, not the path, so the identity belongs to the file actually opened
  // even if the name has been replaced since.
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
  object->canRead = wantRead;
  object->canWrite = wantWrite;
  object->share = share;
  object->dev = st.st_dev;
  object->ino = st.st_ino;
  object->fd = fd;

  // Replacing the contents counts as writing for the sharing check.
  const bool checkRead = wantRead;
  // A file created just now has nothing to replace, so truncation counts as writing only when the
  // file existed.
  const bool checkWrite = wantWrite || (truncating && existed);
  // The file of a drive's disk is open in the drive, which shares no writing.
  if (checkWrite && existed && HeldByDevice(path)) {
    ::close(fd);
    return FailHandle(ERROR_SHARING_VIOLATION);
  }

  HANDLE h;
  {
    // Held across the check, the truncation and the registration, so two threads cannot both pass
    // the check, and no contents are cleared before the check has passed.
    std::lock_guard lock(mutex_);
    if (checkRead || checkWrite) {
      for (const auto& [value, other] : handles_) {
        // Device and inode together identify the file, so hard links and different spellings of a
        // path meet here as one file.
        if (other->dev != st.st_dev || other->ino != st.st_ino ||
            !other->HasDataAccess())
          continue;
        // Sharing must hold both ways: each handle's share bits have to permit the other's access.
        // If an open reader shares only reading, a new writer fails on the second test; a new
        // reader with share 0 fails on the third, because it would shut out the existing reader.
        bool conflict = (checkRead && (other->share & FILE_SHARE_READ) == 0) ||
                        (checkWrite && (other->share & FILE_SHARE_WRITE) == 0) ||
                        (other->canRead && (share & FILE_SHARE_READ) == 0) ||
                        (other->canWrite && (share & FILE_SHARE_WRITE) == 0);
        if (conflict) {
          ::close(fd);
          // The descriptor is closed already; this keeps the Object's destructor from closing it
          // again.
          object->fd = -1;
          return FailHandle(ERROR_SHARING_VIOLATION);
        }
      }
    }
    // Size 0 skips ftruncate, which is needless for an empty file and fails on character devices
    // such as /dev/null, whose size is 0.
    if (truncating && existed && st.st_size != 0 && ::ftruncate(fd, 0) != 0) {
      DWORD error = FromErrno(errno);
      ::close(fd);
      object->fd = -1;
      return FailHandle(error);
    }
    h = Register(std::move(object));
  }
  // The open succeeds either way; a caller learns that the file was there from
  // ERROR_ALREADY_EXISTS beside a valid handle. OPEN_EXISTING leaves ERROR_SUCCESS instead.
  const bool reportsExisting = existed && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS);
  t_lastError = reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
  return h;
}

BOOL HostIo::ReadFile(HANDLE h, void* buffer, DWORD toRead, DWORD* read) {
  if (devices_.Owns(h)) {
    DWORD error = ERROR_SUCCESS;
    return devices_.Read(h, buffer, toRead, read, error) ? TRUE : Fail(error);
  }
  // Cleared before the checks, so a refused call reports zero bytes and not what the caller's
  // variable held.
  if (read != nullptr) *read = 0;
  auto object = Find(h);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  std::lock_guard lock(object->mutex);
  if (object->closed) return Fail(ERROR_INVALID_HANDLE);
  if (!object->canRead) return Fail(ERROR_ACCESS_DENIED);
  if (buffer == nullptr && toRead > 0) return Fail(ERROR_NOACCESS);

  DWORD total = 0;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (total < toRead) {
    // pread may return less than asked, so the loop goes on until the request is filled or the
    // file ends. For 1000 bytes at position 300 of a 500-byte file it gets 200, then 0, and
    // succeeds with 200.
    ssize_t n = ::pread(object->fd, bytes + total, toRead - total,
                        static_cast<off_t>(object->position + total));
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      // Bytes that arrived before the error still count: after 4096 good bytes, the position and
      // *read both reflect 4096 although the call returns FALSE.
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
  if (devices_.Owns(h)) {
    DWORD error = ERROR_SUCCESS;
    return devices_.Write(h, buffer, toWrite, written, error) ? TRUE : Fail(error);
  }
  if (written != nullptr) *written = 0;
  auto object = Find(h);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  std::lock_guard lock(object->mutex);
  if (object->closed) return Fail(ERROR_INVALID_HANDLE);
  if (!object->canWrite) return Fail(ERROR_ACCESS_DENIED);
  if (buffer == nullptr && toWrite > 0) return Fail(ERROR_NOACCESS);

  DWORD total = 0;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (total < toWrite) {
    // A partial write continues where it stopped. Writing beyond the end of the file is allowed,
    // and the gap reads back as zeros.
    ssize_t n = ::pwrite(object->fd, bytes + total, toWrite - total,
                         static_cast<off_t>(object->position + total));
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      // As in ReadFile, the part that was written before the error moves the position and is
      // reported.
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
  if (devices_.Owns(h)) {
    // Starts from the current code, so the last error stays the same if devices_ does not set a
    // new one.
    DWORD error = t_lastError;
    const DWORD low = devices_.SetFilePointer(h, distanceLow, distanceHigh, method, error);
    t_lastError = error;
    return low;
  }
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
  struct stat st {};
  // Only FILE_END needs the file's size; for the other methods st stays zeroed and the size passed
  // on is 0.
  if (method == FILE_END && ::fstat(object->fd, &st) != 0) {
    t_lastError = FromErrno(errno);
    return INVALID_SET_FILE_POINTER;
  }
  std::uint64_t target = 0;
  DWORD error = ERROR_SUCCESS;
  if (!MoveFilePointer(object->position, static_cast<std::uint64_t>(st.st_size), distanceLow,
                       distanceHigh, method, target, error)) {
    t_lastError = error;
    return INVALID_SET_FILE_POINTER;
  }
  // Stored only once the move is accepted, so a failed call leaves the position where it was.
  object->position = target;
  // A valid position such as 0x1FFFFFFFF has the low half 0xFFFFFFFF, the same value as
  // INVALID_SET_FILE_POINTER. Win32 callers tell the two apart by the last error, which is why it
  // is passed along here.
  return FilePointerResult(target, distanceHigh, t_lastError);
}

BOOL HostIo::SetEndOfFile(HANDLE h) {
  if (devices_.Owns(h)) return Fail(ERROR_INVALID_FUNCTION);
  auto object = Find(h);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  std::lock_guard lock(object->mutex);
  if (object->closed) return Fail(ERROR_INVALID_HANDLE);
  if (!object->canWrite) return Fail(ERROR_ACCESS_DENIED);
  // position is unsigned and off_t signed; a larger value would turn negative in the cast below.
  if (object->position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    return Fail(ERROR_INVALID_PARAMETER);
  // Cuts or extends: with the position at 40 a 100-byte file shrinks to 40 bytes, and at 200 it
  // grows to 200 with zeros. The position itself stays put.
  if (::ftruncate(object->fd, static_cast<off_t>(object->position)) != 0)
    return Fail(FromErrno(errno));
  return TRUE;
}

BOOL HostIo::DeviceIoControl(HANDLE h, DWORD code, const void* in, DWORD inSize, void* out,
                             DWORD outSize, DWORD* returned) {
  if (devices_.Owns(h)) {
    DWORD error = ERROR_SUCCESS;
    return devices_.Control(h, code, in, inSize, out, outSize, returned, error) ? TRUE : Fail(error);
  }
  if (returned != nullptr) *returned = 0;
  // The handle is looked up although no request can succeed, so that a bad handle gives
  // ERROR_INVALID_HANDLE and a good one ERROR_INVALID_FUNCTION.
  auto object = Find(h);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  std::lock_guard lock(object->mutex);
  if (object->closed) return Fail(ERROR_INVALID_HANDLE);
  // Plain files take no requests.
  return Fail(ERROR_INVALID_FUNCTION);
}

BOOL HostIo::CloseHandle(HANDLE h) {
  if (devices_.Owns(h)) {
    DWORD error = ERROR_SUCCESS;
    return devices_.Close(h, error) ? TRUE : Fail(error);
  }
  std::shared_ptr<Object> object;
  {
    std::lock_guard lock(mutex_);
    auto it = handles_.find(reinterpret_cast<std::uintptr_t>(h));
    if (it == handles_.end()) return Fail(ERROR_INVALID_HANDLE);
    object = std::move(it->second);
    // Erased before the object is locked, so no new call can find the handle while this one waits.
    // The handle is gone even if the close below fails.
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
  // A rewritten file keeps its owner, group and permissions, as users of a
  // POSIX system expect of a file a program replaces; only root may give a
  // file away, so the owner stays where the process may not set it.
  if (exists) {
    const bool owned = ::chown(from, st.st_uid, st.st_gid) == 0 ||
                       ::chown(from, static_cast<uid_t>(-1), st.st_gid) == 0;
    static_cast<void>(owned);
    ::chmod(from, st.st_mode & 07777);
  }
  if (::rename(from, target.c_str()) == 0) return TRUE;
  if (errno != EXDEV || (flags & MOVEFILE_COPY_ALLOWED) == 0) return Fail(FromErrno(errno));
  if (int e = CopyOver(from, target); e != 0) return Fail(FromErrno(e));
  ::unlink(from);
  return TRUE;
}

BOOL HostIo::DeleteFileA(const char* name) {
  if (name == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  struct stat st {};
  // lstat does not follow links, so a link to a folder is deleted as a link, while a real folder
  // is refused.
  if (::lstat(name, &st) == 0 && S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  if (::unlink(name) != 0) return Fail(OpenError(errno, name));
  return TRUE;
}

DWORD HostIo::GetFileAttributesA(const char* name) {
  struct stat st {};
  // stat follows links, so a dangling link counts as missing.
  if (name == nullptr || ::stat(name, &st) != 0) {
    t_lastError = name == nullptr ? ERROR_INVALID_PARAMETER : OpenError(errno, name);
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // Character devices, pipes and sockets: nothing a program may replace.
  if (!S_ISREG(st.st_mode)) return FILE_ATTRIBUTE_DEVICE;
  // Read-only means that no write bit is set for anyone: 0444 is read-only and 0644 normal,
  // whoever is asking.
  return (st.st_mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

DWORD HostIo::GetLastError() { return t_lastError; }

void HostIo::SetLastError(DWORD error) { t_lastError = error; }

DWORD HostIo::FormatMessageA(DWORD flags, DWORD messageId, DWORD /*languageId*/, char* buffer,
                             DWORD size) {
  constexpr DWORD kAllowed = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // The system table is the only source, and the text goes into the caller's buffer; flags such as
  // FORMAT_MESSAGE_ALLOCATE_BUFFER are refused because they would change what `buffer` means.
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
  // The extra one is for the NUL. "Access is denied.\r\n" has 19 characters, so it needs a size of
  // 20 and returns 19; with less, nothing is written.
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
  // Drive roots are answered by the provider; without one, each such drive counts as absent.
  if (auto normalised = DriveRoot(root)) {
    DeviceProvider* provider = CurrentDeviceProvider();
    return provider != nullptr ? provider->DriveType(*normalised) : DRIVE_NO_ROOT_DIR;
  }
  // On the host an absolute path to an existing folder passes for a fixed disk; relative names and
  // plain files fall through to DRIVE_NO_ROOT_DIR.
  if (!root.empty() && root.front() == '/') {
    struct stat st {};
    if (::stat(rootPath, &st) == 0 && S_ISDIR(st.st_mode)) return DRIVE_FIXED;
  }
  return DRIVE_NO_ROOT_DIR;
}

// Returns the previous mode, as Win32 does; the exchange is a single step, so concurrent callers
// do not lose a value.
UINT HostIo::SetErrorMode(UINT mode) { return errorMode_.exchange(mode); }

DWORD HostIo::GetLogicalDrives() {
  DeviceProvider* provider = CurrentDeviceProvider();
  return provider != nullptr ? provider->LogicalDrives() : 0;
}

}  // namespace sx::platform
