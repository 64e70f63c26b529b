/*
 * Chooses the path of a settings file by trying to open it for writing. SettingsFilePath tests the
 * preferred path with CanWrite and turns to the fallback folder, by default the one
 * UserConfigFolder builds from the environment, only when that test fails.
 */
#include "kestre/core/settings_path.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace sx::kestre {
namespace {

namespace fs = std::filesystem;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Opening for appending changes nothing in a file that exists; a file made
// only to find out is removed again.
bool CanWrite(const fs::path& file) {
  std::error_code error;
  // Asked before the open, because mode "ab" creates a missing file.
  const bool existed = fs::exists(file, error);
  std::FILE* f = std::fopen(file.string().c_str(), "ab");
  if (!f) return false;
  std::fclose(f);
  if (!existed) fs::remove(file, error);
  return true;
}

}  // namespace

std::string UserConfigFolder() {
#ifdef _WIN32
  const std::string appData = Environment("APPDATA");
  return appData.empty() ? "" : (fs::path(appData) / "Kestre").string();
#else
  const std::string xdg = Environment("XDG_CONFIG_HOME");
  if (!xdg.empty()) return (fs::path(xdg) / "kestre").string();
  const std::string home = Environment("HOME");
  return home.empty() ? "" : (fs::path(home) / ".config" / "kestre").string();
#endif
}

std::string SettingsFilePath(const std::string& folder, const std::string& name,
                             const std::string& fallbackFolder) {
  const fs::path preferred = fs::path(folder) / name;
  // Without a fallback the preferred path is returned even though the test failed, so a caller
  // must still expect its own open to fail.
  if (CanWrite(preferred) || fallbackFolder.empty()) return preferred.string();
  std::error_code error;
  fs::create_directories(fallbackFolder, error);
  return (fs::path(fallbackFolder) / name).string();
}

}  // namespace sx::kestre
