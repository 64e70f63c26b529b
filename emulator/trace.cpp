#include "emulator/trace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace sx::emulator {

namespace {

std::mutex g_mutex;
std::string g_path;
std::FILE* g_file = nullptr;

}  // namespace

bool TraceEnabled() {
  const char* p = std::getenv(kTraceVariable);
  return p != nullptr && *p != '\0';
}

void TraceLine(std::string_view line) {
  const char* p = std::getenv(kTraceVariable);
  if (p == nullptr || *p == '\0') return;
  std::lock_guard lock(g_mutex);
  if (g_file == nullptr || g_path != p) {
    if (g_file != nullptr) std::fclose(g_file);
    g_path = p;
    // Appending ("a"): every write goes to the end, whoever else writes there.
    g_file = std::fopen(p, "ab");
    if (g_file == nullptr) return;
    // Unbuffered: one write per line keeps the lines of several processes whole.
    std::setvbuf(g_file, nullptr, _IONBF, 0);
  }
  std::string out(line);
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), g_file);
}

std::string TraceResult(bool ok, DWORD error) {
  return ok ? " ok" : " error=" + std::to_string(error);
}

}  // namespace sx::emulator
