// A Wine prefix of its own for Windows programs under test: made fresh in a
// folder (an empty registry, no drive A:), with Wine drawing the windows'
// frames itself so that pictures show them without a window manager, and
// its registry read as Wine keeps it on disk.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/gui_process.h"

namespace sx::support {

class WinePrefix {
 public:
  WinePrefix() = default;
  // Ends what still runs in it; the folder stays its maker's.
  ~WinePrefix();
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  // Makes the prefix in `folder`/prefix; the reason when it cannot.
  std::optional<std::string> Create(const std::filesystem::path& folder);
  // Sets the display's scale (100: 96 dots per inch) for programs started
  // from then on; the reason when it cannot.
  std::optional<std::string> SetScale(int percent);
  const std::filesystem::path& Path() const { return path_; }
  // The environment of programs in the prefix: the test's, with Wine's own.
  const Env& Environment() const { return env_; }

  // The command line that runs `exe` (a Windows program) in the prefix.
  std::vector<std::string> Command(const std::string& exe,
                                   const std::vector<std::string>& args = {}) const;
  Result Run(const std::string& exe, const std::vector<std::string>& args = {}) const;
  // Waits until every program of the prefix has ended and Wine has
  // written its registry out.
  void WaitIdle() const;
  // Ends every program of the prefix.
  void Kill() const;

  // A host path as the Windows programs see it (Wine's drive Z: is the root).
  static std::string WindowsPath(const std::filesystem::path& path);
  // The values below HKEY_CURRENT_USER\<key> as user.reg holds them, by
  // their path under the key ("Defaults/Drive"): "dword:00000000" or
  // "sz:<text>". Call WaitIdle() first for what a program just wrote.
  std::map<std::string, std::string> UserValues(const std::string& key) const;

 private:
  Result Server(const std::string& option) const;
  std::filesystem::path path_;
  Env env_;
};

}  // namespace sx::support
