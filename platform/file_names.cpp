#include "platform/file_names.h"

#include <sys/stat.h>
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include "platform/win32_types.h"
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace sx::platform {

#ifdef _WIN32

namespace {

// Below MAX_PATH with room for the 8.3 name CreateDirectory insists on.
constexpr std::size_t kPlainLimit = 247;

bool StartsWith(std::wstring_view s, std::wstring_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                        nullptr, nullptr);
  return utf8;
}

std::wstring WideFileName(std::string_view utf8) {
  std::wstring wide = Widen(utf8);
  if (wide.size() <= kPlainLimit || StartsWith(wide, L"\\\\?\\") || StartsWith(wide, L"\\\\.\\"))
    return wide;
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (got == 0 || got >= size) return wide;
  full.resize(got);
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::filesystem::path FsPath(std::string_view utf8) {
  return std::filesystem::path(WideFileName(utf8));
}

std::string PathText(const std::filesystem::path& path) {
  std::wstring wide = path.native();
  // The long form FsPath made reads as the name the user gave.
  if (StartsWith(wide, L"\\\\?\\UNC\\")) {
    wide = L"\\\\" + wide.substr(8);
  } else if (StartsWith(wide, L"\\\\?\\") && wide.size() > 5 && wide[5] == L':') {
    wide = wide.substr(4);
  }
  return Narrow(wide);
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int n = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  if (wide == nullptr || n != argc) {
    if (wide != nullptr) ::LocalFree(wide);
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> args;
  for (int i = 0; i < n; ++i) args.push_back(Narrow(wide[i]));
  ::LocalFree(wide);
  return args;
}

void UseUtf8Console() {
  ::SetConsoleOutputCP(CP_UTF8);
  ::SetConsoleCP(CP_UTF8);
}

std::optional<std::string> EnvironmentText(const char* name) {
  const wchar_t* value = ::_wgetenv(Widen(name).c_str());
  if (value == nullptr || *value == L'\0') return std::nullopt;
  return Narrow(value);
}

std::optional<FileTimes> TimesOf(const std::string& utf8) {
  struct _stat64 st {};
  if (::_wstat64(WideFileName(utf8).c_str(), &st) != 0) return std::nullopt;
  return FileTimes{st.st_ctime, st.st_atime, st.st_mtime};
}

std::string LongPathName(const std::string& utf8) {
  if (utf8.empty()) return {};
  const std::wstring wide = Widen(utf8);
  const DWORD size = ::GetLongPathNameW(wide.c_str(), nullptr, 0);
  if (size == 0) return {};
  std::wstring out(size, L'\0');
  const DWORD written = ::GetLongPathNameW(wide.c_str(), out.data(), size);
  if (written == 0 || written >= size) return {};
  out.resize(written);
  return Narrow(out);
}

#else

std::filesystem::path FsPath(std::string_view utf8) {
  return std::filesystem::path(std::string(utf8));
}

std::string PathText(const std::filesystem::path& path) { return path.string(); }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void UseUtf8Console() {}

std::optional<std::string> EnvironmentText(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<FileTimes> TimesOf(const std::string& utf8) {
  struct stat st {};
  if (::stat(utf8.c_str(), &st) != 0) return std::nullopt;
  return FileTimes{st.st_ctime, st.st_atime, st.st_mtime};
}

// No short names here: a file's path is its long form.
std::string LongPathName(const std::string& utf8) {
  std::error_code error;
  return !utf8.empty() && std::filesystem::exists(FsPath(utf8), error) ? utf8 : std::string();
}

#endif

std::string UserConfigFolder() {
  namespace fs = std::filesystem;
#ifdef _WIN32
  // The user's roaming application data, where Windows programs keep theirs.
  if (const auto appData = EnvironmentText("APPDATA")) return PathText(FsPath(*appData) / "Sectorix");
#endif
  if (const auto config = EnvironmentText("XDG_CONFIG_HOME"))
    return PathText(FsPath(*config) / "sectorix");
  if (const auto home = EnvironmentText("HOME"))
    return PathText(FsPath(*home) / ".config" / "sectorix");
  std::error_code error;
  const fs::path here = fs::current_path(error);
  return PathText(error ? fs::path("sectorix") : here / "sectorix");
}

std::string DefaultFilesFolder() {
#ifdef _WIN32
  return "C:\\Temp";
#else
  if (const auto home = EnvironmentText("HOME")) return *home;
  const passwd* user = ::getpwuid(::getuid());
  return user && user->pw_dir ? user->pw_dir : "";
#endif
}

std::optional<std::tm> LocalTime(std::time_t t) {
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &t) != 0) return std::nullopt;
#else
  if (!localtime_r(&t, &local)) return std::nullopt;
#endif
  return local;
}

}  // namespace sx::platform
