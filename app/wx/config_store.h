// The settings store over the toolkit's configuration classes.
#pragma once

#include <memory>
#include <string>

#include "app/settings_store.h"

namespace sx::app {

// The toolkit's default store under `appName`, with no vendor name (the
// per-user registry on Windows, a file in the home folder elsewhere).
std::unique_ptr<SettingsStore> OpenDefaultStore(const std::string& appName);
// A file store at `path`, for tests and tools.
std::unique_ptr<SettingsStore> OpenFileStore(const std::string& path);

}  // namespace sx::app
