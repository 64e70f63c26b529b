/*
 * Writes replacement files through Io(): Create opens a temporary file or, for a device, the
 * target itself, the caller writes to Handle(), and Commit, CommitPartial or Abandon ends the
 * work. They share handle_, which is non-null while a file is still to be settled; each ending
 * clears it, so the destructor then does nothing. Both commits finish in MoveTo, which closes the
 * file before moving it. Clean-up calls can change the last error, so failing commits save it
 * first and set it again.
 */
#include "platform/replacing_file.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/device_io.h"
#include "platform/leftovers.h"
#include "platform/whole_file.h"

namespace sx::platform {
namespace {

bool Valid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

}  // namespace

std::string PartialName(const std::string& path, int number) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  // In "a.b/keep" the last dot belongs to the folder, so the test below treats the name as having
  // no extension and the result is "a.b/keep.partial".
  std::size_t dot = path.rfind('.');
  // A leading dot names a hidden file, not an extension.
  if (dot == std::string::npos || dot <= start) dot = path.size();
  std::string middle = ".partial";
  if (number > 1) middle += "." + std::to_string(number);
  return path.substr(0, dot) + middle + path.substr(dot);
}

Status ReplaceFileWith(const std::string& path, std::string_view bytes, DWORD share) {
  DeviceIo& io = Io();
  // The code is read before `file` is destroyed, as its Abandon may change the last error.
  auto failed = [&](DWORD code) { return Status::Failure(code, ErrorText(code)); };
  ReplacingFile file;
  if (!file.Create(path, share)) return failed(io.GetLastError());
  for (std::size_t done = 0; done < bytes.size();) {
    // WriteFile counts in a DWORD, so large data goes in pieces of at most 1 GiB; 2.5 GiB takes at
    // least three calls.
    const auto want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!io.WriteFile(file.Handle(), bytes.data() + done, want, &written))
      return failed(io.GetLastError());
    // A write that succeeds with no bytes would otherwise repeat forever.
    if (written == 0) return failed(ERROR_HANDLE_DISK_FULL);
    done += written;
  }
  if (!file.Commit()) return failed(io.GetLastError());
  return {};
}

Status ReplaceFileWith(const std::string& path, std::span<const std::uint8_t> bytes, DWORD share) {
  return ReplaceFileWith(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), share);
}

ReplacingFile::~ReplacingFile() { Abandon(); }

bool ReplacingFile::Create(const std::string& path, DWORD share) {
  // An object used again first drops a file that was not committed.
  Abandon();
  path_ = path;
  direct_ = false;
  kept_.clear();
  DeviceIo& io = Io();
  const DWORD attributes = io.GetFileAttributesA(path.c_str());
  existed_ = attributes != INVALID_FILE_ATTRIBUTES;
  if (existed_) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      io.SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    // An existing file may be replaced only by one who may write it.
    HANDLE probe = io.CreateFileA(path.c_str(), GENERIC_WRITE, share | FILE_SHARE_WRITE,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (!Valid(probe)) return false;
    if (attributes & FILE_ATTRIBUTE_DEVICE) {
      // The probe itself becomes the handle, and direct_ keeps later steps from moving or deleting
      // the device's path.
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
  // Two 32-bit draws fill the 64-bit seed.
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
    // Only a taken name is worth another try; the last error stays set for the caller.
    if (io.GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

bool ReplacingFile::Commit() {
  // With no file open there is nothing to place, which is also the case after Abandon or a failed
  // Create, so check Create's result first.
  if (!handle_) return true;
  return MoveTo(path_);
}

bool ReplacingFile::CommitPartial() {
  if (!handle_) return true;
  if (direct_ || !existed_) return MoveTo(path_);
  DeviceIo& io = Io();
  // The free name is taken by creating it, so that no other file of that
  // name is ever replaced; the move then goes over our own empty file.
  for (int number = 1; number < 1000; ++number) {
    const std::string name = PartialName(path_, number);
    HANDLE h = io.CreateFileA(name.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
    if (!Valid(h)) {
      if (io.GetLastError() == ERROR_FILE_EXISTS || io.GetLastError() == ERROR_ALREADY_EXISTS)
        continue;
      const DWORD error = io.GetLastError();
      Abandon();
      io.SetLastError(error);
      return false;
    }
    // This handle shares nothing, so it must be closed before the move can replace the file.
    io.CloseHandle(h);
    if (MoveTo(name)) return true;
    const DWORD error = io.GetLastError();
    // MoveTo has already deleted the temporary file; this removes the empty one that held the
    // name.
    io.DeleteFileA(name.c_str());
    io.SetLastError(error);
    return false;
  }
  Abandon();
  io.SetLastError(ERROR_FILE_EXISTS);
  return false;
}

bool ReplacingFile::MoveTo(const std::string& target) {
  DeviceIo& io = Io();
  HANDLE h = handle_;
  // Cleared before the close, so that a failed close is not tried again by Abandon.
  handle_ = nullptr;
  // A failed close can mean lost bytes, so the file is not moved over the existing one.
  if (!io.CloseHandle(h)) {
    const DWORD error = io.GetLastError();
    if (!direct_) io.DeleteFileA(written_.c_str());
    io.SetLastError(error);
    return false;
  }
  if (direct_) {
    kept_ = written_;
    return true;
  }
  if (!io.MoveFileExA(written_.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
    const DWORD error = io.GetLastError();
    io.DeleteFileA(written_.c_str());
    io.SetLastError(error);
    return false;
  }
  // Set on success only; after a failure KeptPath stays empty, as Create left it.
  kept_ = target;
  return true;
}

void ReplacingFile::Abandon() {
  if (!handle_) return;
  DeviceIo& io = Io();
  // Closed before the delete, since Windows refuses to delete a file held open without delete
  // sharing.
  io.CloseHandle(handle_);
  handle_ = nullptr;
  if (!direct_) io.DeleteFileA(written_.c_str());
}

}  // namespace sx::platform
