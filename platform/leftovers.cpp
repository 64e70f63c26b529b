/*
 * Makes the names of temporary files written beside a target and deletes those whose writing
 * process has ended. Both sides rely on one shape (a dot, the stem, the process id, a dash, 16 hex
 * digits and ".part"), so the format string, the parser and the scan's prefix and suffix must
 * change together. Errors met while scanning or removing are dropped and not reported to the
 * caller.
 */
#include "platform/leftovers.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace sx::platform {
namespace {

namespace fs = std::filesystem;

unsigned long ThisProcess() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

bool Running(unsigned long pid) {
  if (pid == ThisProcess()) return true;
#ifdef _WIN32
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  // A failure other than an unknown id, such as denied access, counts as running, so the file is
  // kept.
  if (h == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  CloseHandle(h);
  return running;
#else
  // Another user's process is there too, though it may not be signalled.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
#endif
}

// The process id in "<digits>-<16 hex>", else none.
std::optional<unsigned long> WriterOf(std::string_view middle) {
  const auto dash = middle.find('-');
  // In "4242-00000000000000ff" the dash is at 4 and 21 - 4 - 1 = 16 characters follow it.
  if (dash == 0 || dash == std::string_view::npos || middle.size() - dash - 1 != 16 || dash > 10)
    return std::nullopt;
  unsigned long pid = 0;
  for (const char c : middle.substr(0, dash)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    pid = pid * 10 + static_cast<unsigned long>(c - '0');
  }
  for (const char c : middle.substr(dash + 1))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  return pid;
}

std::string Stem(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  // Room for the suffix within the longest file name.
  return path.substr(start, 200);
}

}  // namespace

std::string TemporaryNameBeside(const std::string& path, std::uint64_t random) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  // The longest result is 1 + 20 digits + 1 + 16 + 5 characters and the ending null, 44 in all.
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%lu-%016llx.part", ThisProcess(),
                static_cast<unsigned long long>(random));
  return folder + "." + Stem(path) + suffix;
}

void RemoveLeftoversOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const fs::path folder = slash == std::string::npos ? fs::path(".") : fs::path(path.substr(0, slash + 1));
  const std::string prefix = "." + Stem(path) + ".";
  constexpr std::string_view kSuffix = ".part";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The size test comes first so that prefix and suffix cannot overlap and the length below
    // cannot wrap.
    if (name.size() <= prefix.size() + kSuffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0)
      continue;
    const std::string_view middle = std::string_view(name).substr(
        prefix.size(), name.size() - prefix.size() - kSuffix.size());
    // For the target "a", a leftover of "a.b" has the prefix too, but its middle starts with "b."
    // and is refused here.
    const auto pid = WriterOf(middle);
    std::error_code ignored;
    // A symbolic link is itself judged and removed, not what it points to.
    if (pid && !Running(*pid) && !fs::is_directory(fs::symlink_status(it->path(), ignored)))
      fs::remove(it->path(), ignored);
  }
}

}  // namespace sx::platform
