#include "platform/replacing_file.h"

#include <cstdio>
#include <random>

#include "platform/device_io.h"
#include "platform/leftovers.h"

namespace sx::platform {
namespace {

bool Valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

}  // namespace

ReplacingFile::~ReplacingFile() { Abandon(); }

bool ReplacingFile::Create(const std::string& path, DWORD share) {
  Abandon();
  path_ = path;
  direct_ = false;
  DeviceIo& io = Io();
  const DWORD attributes = io.GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      io.SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    // An existing file may be replaced only by one who may write it.
    HANDLE probe = io.CreateFileA(path.c_str(), GENERIC_WRITE, share | FILE_SHARE_WRITE,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (!Valid(probe)) return false;
    if (attributes & FILE_ATTRIBUTE_DEVICE) {
      direct_ = true;
      written_ = path;
      handle_ = probe;
      return true;
    }
    io.CloseHandle(probe);
  }
  return CreateTemporary(share);
}

bool ReplacingFile::CreateTemporary(DWORD share) {
  DeviceIo& io = Io();
  // What killed writers of this file left is cleared on the way.
  RemoveLeftoversOf(path_);
  std::random_device device;
  std::mt19937_64 random((std::uint64_t{device()} << 32) ^ device());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TemporaryNameBeside(path_, random());
    HANDLE h =
        io.CreateFileA(name.c_str(), GENERIC_WRITE, share, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (Valid(h)) {
      written_ = name;
      handle_ = h;
      return true;
    }
    if (io.GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

bool ReplacingFile::Commit() {
  if (!handle_) return true;
  DeviceIo& io = Io();
  HANDLE h = handle_;
  handle_ = nullptr;
  if (!io.CloseHandle(h)) {
    const DWORD error = io.GetLastError();
    if (!direct_) io.DeleteFileA(written_.c_str());
    io.SetLastError(error);
    return false;
  }
  if (direct_) return true;
  if (!io.MoveFileExA(written_.c_str(), path_.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    const DWORD error = io.GetLastError();
    io.DeleteFileA(written_.c_str());
    io.SetLastError(error);
    return false;
  }
  return true;
}

void ReplacingFile::Abandon() {
  if (!handle_) return;
  DeviceIo& io = Io();
  io.CloseHandle(handle_);
  handle_ = nullptr;
  if (!direct_) io.DeleteFileA(written_.c_str());
}

}  // namespace sx::platform
