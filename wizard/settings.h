// The wizard's stored settings, which are also the user's current selection,
// and the format chosen for the next read, write or format.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win32_types.h"

namespace sx::wizard {

// Every key lies below this path of the store.
inline constexpr const char* kSettingsPath = "/Sectorix/v2.2";
// The store is opened under this application name, with no vendor name.
inline constexpr const char* kStoreAppName = "Marvista Consulting Ltd.";

// The format the next operation uses. The geometry comes first so that a
// geometry the driver reports or a session detects is copied in whole.
struct ChosenFormat {
  DISK_GEOMETRY geometry{};  // cylinders, identifier, heads, sectors, bytes per sector
  std::int32_t nameIndex = 0;

  std::uint32_t Identifier() const { return geometry.MediaType; }
  void SetIdentifier(std::uint32_t id) { geometry.MediaType = static_cast<MEDIA_TYPE>(id); }
};

// Where the settings are kept. Keys are relative to the path last set.
// Reads return false when the key is missing or its value unreadable, and
// then leave `value` alone.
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

// The toolkit's default store under kStoreAppName (the per-user registry on
// Windows, a file in the home folder elsewhere). Null when it cannot be made.
std::unique_ptr<SettingsStore> OpenDefaultStore();
// A file store at `path`, for tests and tools.
std::unique_ptr<SettingsStore> OpenFileStore(const std::string& path);

// Environment variables in a stored text: %NAME% as on Windows, and $NAME,
// ${NAME} as on Unix. A variable that is not set stays as written.
using EnvLookup = std::function<const char*(const std::string& name)>;
std::string ExpandEnvironment(std::string_view text, const EnvLookup& lookup);
std::string ExpandEnvironment(std::string_view text);

// Loaded when constructed, saved once: by Save() or, failing that, when
// destroyed. Fields are read and written directly by the pages.
class WizardSettings {
 public:
  // A null store: defaults, and nothing is saved.
  explicit WizardSettings(std::unique_ptr<SettingsStore> store);
  ~WizardSettings();
  WizardSettings(const WizardSettings&) = delete;
  WizardSettings& operator=(const WizardSettings&) = delete;

  // Writes everything unless save on exit is off, then closes the store.
  // Later calls do nothing.
  void Save();
  bool HasStore() const { return store_ != nullptr; }

  bool restoreOnStartup = true;
  bool saveOnExit = true;
  bool displayFormatWarning = true;
  bool displayIntroWarning = true;
  std::int32_t function = 0;
  std::int32_t diagFunction = 0;
  std::int32_t drive = 0;
  std::int32_t formatId = -1;
  std::int32_t formatNameIndex = 0;
  std::string fileName = "C:\\Temp\\Drive.img";
  std::string fileLayout;
  bool skipBadSectors = true;
  bool markBadSectors = true;
  bool slowStepRate = false;
  bool autoDetectFormat = true;
  bool verifyWhileFormat = false;

 private:
  void Load();

  std::unique_ptr<SettingsStore> store_;
};

}  // namespace sx::wizard
