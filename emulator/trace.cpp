#include "emulator/trace.h"

#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace sx::emulator {

namespace {

std::mutex g_mutex;
std::string g_path;
int g_fd = -1;

}  // namespace

bool TraceEnabled() {
  const char* p = std::getenv(kTraceVariable);
  return p != nullptr && *p != '\0';
}

void TraceLine(std::string_view line) {
  const char* p = std::getenv(kTraceVariable);
  if (p == nullptr || *p == '\0') return;
  std::lock_guard lock(g_mutex);
  if (g_fd < 0 || g_path != p) {
    if (g_fd >= 0) ::close(g_fd);
    g_path = p;
    g_fd = ::open(p, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (g_fd < 0) return;
  }
  std::string out(line);
  out += '\n';
  // One write per line: O_APPEND keeps lines of several processes whole.
  [[maybe_unused]] ssize_t n = ::write(g_fd, out.data(), out.size());
}

std::string TraceResult(bool ok, DWORD error) {
  return ok ? " ok" : " error=" + std::to_string(error);
}

}  // namespace sx::emulator
