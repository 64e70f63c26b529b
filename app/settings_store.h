// Where a program keeps its settings: a store of numbers and texts under
// paths, and the expansion of environment variables in stored texts. The
// toolkit's forms of the store are in app/wx/config_store.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sx::app {

// Keys are relative to the path last set. Reads return false when the key
// is missing or its value unreadable, and then leave `value` alone.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual void SetPath(const std::string& path) = 0;
  virtual bool ReadNumber(const std::string& key, std::int32_t& value) = 0;
  // The text as stored, not expanded.
  virtual bool ReadText(const std::string& key, std::string& value) = 0;
  virtual void WriteNumber(const std::string& key, std::int32_t value) = 0;
  virtual void WriteText(const std::string& key, const std::string& value) = 0;
  // Makes what was written durable; the store stays usable.
  virtual void Flush() = 0;
};

// Environment variables in a stored text: %NAME% as on Windows, and $NAME,
// ${NAME} as on Unix. A variable that is not set stays as written.
using EnvLookup = std::function<const char*(const std::string& name)>;
std::string ExpandEnvironment(std::string_view text, const EnvLookup& lookup);
std::string ExpandEnvironment(std::string_view text);

}  // namespace sx::app
