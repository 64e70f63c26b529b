// The settings store over the toolkit's configuration classes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/settings_store.h"

namespace sx::app {

// A settings file a program writes holds a few hundred bytes; a larger one
// (or a device or pipe) is not read, since the toolkit reads it whole.
inline constexpr std::uintmax_t kMaxSettingsFileBytes = 1u << 20;

// The toolkit's default store under `appName`, with no vendor name (the
// per-user registry on Windows, a file in the home folder elsewhere). Null
// when its file is not one to read; `problem` then says why, for the user.
std::unique_ptr<SettingsStore> OpenDefaultStore(const std::string& appName,
                                                std::string* problem = nullptr);
// A file store at `path`, for tests and tools; null as above.
std::unique_ptr<SettingsStore> OpenFileStore(const std::string& path,
                                             std::string* problem = nullptr);

}  // namespace sx::app
