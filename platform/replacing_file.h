// A file that takes the place of whatever has its name only once the work
// that writes it has produced something: it is written under a temporary
// name beside the final one and moved into place by Commit, so that work
// failing before then leaves an existing file as it was. Devices and pipes
// ("/dev/stdout", "NUL") cannot be replaced and are written directly.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/win32_types.h"

namespace sx::platform {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  // Abandons a file not committed.
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Opens the new file for writing with `share`. False, with Io()'s last
  // error set, when it cannot be made or an existing file of the name could
  // not be written either (a folder, a file without write access, or one a
  // device holds).
  bool Create(const std::string& path, DWORD share);
  HANDLE Handle() const { return handle_; }
  bool Open() const { return handle_ != nullptr; }
  // Closes the new file and puts it in place. False, with the last error set
  // and the existing file kept, when the close or the move fails.
  bool Commit();
  // For work that did not complete: closes the new file and keeps it
  // without costing the existing one. With no file of the name when Create
  // was called, it takes the name as Commit does; otherwise it goes under a
  // free name beside it that says it is partial (PartialName). False, with
  // the last error set and nothing kept, when that fails.
  bool CommitPartial();
  // Closes and removes the new file; an existing one stays as it was.
  void Abandon();

  // Whether a file of the name stood there when Create was called.
  bool Existed() const { return existed_; }
  // Where the new file is after Commit or CommitPartial.
  const std::string& KeptPath() const { return kept_; }
  // The name the new file is written under (the final name when direct).
  const std::string& WrittenPath() const { return written_; }

 private:
  bool CreateTemporary(DWORD share);
  bool MoveTo(const std::string& target);

  std::string path_;
  std::string written_;
  HANDLE handle_ = nullptr;
  bool direct_ = false;
  bool existed_ = false;
  std::string kept_;
};

// The programs' whole-file replace: `bytes` written through a ReplacingFile
// opened with `share` and committed. A failure keeps the existing file and
// says why in Win32's code and words (a short write is ERROR_HANDLE_DISK_FULL).
Status ReplaceFileWith(const std::string& path, std::string_view bytes,
                       DWORD share = FILE_SHARE_READ);
Status ReplaceFileWith(const std::string& path, std::span<const std::uint8_t> bytes,
                       DWORD share = FILE_SHARE_READ);

// "keep.partial.dsk" for "keep.dsk" (`number` 1), "keep.partial.2.dsk" for
// 2 and on; "keep.partial" for "keep".
std::string PartialName(const std::string& path, int number);

}  // namespace sx::platform
