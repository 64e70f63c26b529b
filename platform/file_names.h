// File names: UTF-8 everywhere in the suite, turned into what the system
// takes in one place. On Windows that is UTF-16 for the wide calls, in the
// "\\?\" form once a name is too long for the plain one; the standard
// library's paths are built from it too, since a narrow std::filesystem
// path there reads its bytes in the user's code page.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sx::platform {

// A name of ours as the standard library's path, and back.
std::filesystem::path FsPath(std::string_view utf8);
std::string PathText(const std::filesystem::path& path);

// An environment variable's value in UTF-8; none when unset or empty.
std::optional<std::string> EnvironmentText(const char* name);

// The user's configuration folder for the suite, the one rule every program
// keeps its files by: %APPDATA%\Sectorix on Windows, else
// $XDG_CONFIG_HOME/sectorix, else $HOME/.config/sectorix, else "sectorix" in
// the current folder.
std::string UserConfigFolder();

// The separator of folder and name where the program runs.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The folder a program offers for a new file when the user has chosen none:
// C:\Temp on Windows, elsewhere the user's home; empty when there is none.
std::string DefaultFilesFolder();

// `t` in the local time zone; none when the system cannot say.
std::optional<std::tm> LocalTime(std::time_t t);

// A file's times; none when it cannot be asked. `created` is the creation
// on Windows and the last change of its status elsewhere, the nearest a
// POSIX system keeps.
struct FileTimes {
  std::time_t created = 0;
  std::time_t accessed = 0;
  std::time_t modified = 0;
};
std::optional<FileTimes> TimesOf(const std::string& utf8);

// The long form of an existing file's name (Windows' short 8.3 names
// expanded); empty when there is no such file.
std::string LongPathName(const std::string& utf8);

// The program's arguments in UTF-8: on Windows taken again from the wide
// command line (argv there is in the code page, which drops what it lacks).
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes the console show the UTF-8 the programs write (Windows; nothing
// elsewhere).
void UseUtf8Console();

#ifdef _WIN32
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);
// The name for the wide file calls: Widen, and past the plain form's limit
// the absolute "\\?\" (or "\\?\UNC\") form. Device paths stay as they are.
std::wstring WideFileName(std::string_view utf8);
#endif

}  // namespace sx::platform
