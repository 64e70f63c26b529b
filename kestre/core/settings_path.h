// Where kestre keeps a settings file: in the folder it belongs in while the
// file can be written there, else in the user's configuration folder, so
// that a program folder or a current folder the user may not write to
// costs the user nothing but the place.
#pragma once

#include <string>

namespace sx::kestre {

// %APPDATA%\Kestre on Windows; elsewhere $XDG_CONFIG_HOME/kestre, else
// ~/.config/kestre. Empty when none of these is known.
std::string UserConfigFolder();

// `folder`/`name` when that file can be written (it exists writable, or the
// folder takes a new file); else `fallbackFolder`/`name`, the fallback
// folder made when it is missing.
std::string SettingsFilePath(const std::string& folder, const std::string& name,
                             const std::string& fallbackFolder = UserConfigFolder());

}  // namespace sx::kestre
