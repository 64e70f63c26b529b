/*
 * Turns errno values into Win32 codes and follows symbolic links to the path a write ends at.
 * OpenError uses FromErrno except for ENOENT, where a look at the parent folder chooses between
 * two codes. FinalTarget answers with an errno, which its caller still has to convert.
 */
#include "platform/posix_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace sx::platform {
namespace {

// Windows tells a missing file from a missing folder on the way to it.
DWORD MissingError(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
  // For "/name" the slash is at 0 and the parent is the root, not an empty path.
  std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
  struct stat st {};
  if (::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_FILE_NOT_FOUND;
  return ERROR_PATH_NOT_FOUND;
}

}  // namespace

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
    // An errno without a case still becomes a failure, and so does 0, so convert only after a call
    // has failed.
    default: return ERROR_GEN_FAILURE;
  }
}

DWORD OpenError(int e, const std::string& path) {
  return e == ENOENT ? MissingError(path) : FromErrno(e);
}

int FinalTarget(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    // A path that does not exist ends the walk with success, so a new file, or the missing target
    // of a link, can still be created.
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::vector<char> link(PATH_MAX);
    const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    // readlink does not report a cut result, so a full buffer counts as too long.
    if (static_cast<std::size_t>(n) == link.size()) return ENAMETOOLONG;
    std::string next(link.data(), static_cast<std::size_t>(n));
    const std::size_t slash = target.find_last_of('/');
    // A relative link starts from its own folder: "d/a" pointing to "b" gives "d/b".
    if (next.front() != '/' && slash != std::string::npos)
      next = target.substr(0, slash + 1) + next;
    target = next;
  }
  return ELOOP;
}

}  // namespace sx::platform
