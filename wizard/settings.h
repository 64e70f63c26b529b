// The wizard's stored settings, which are also the user's current selection,
// and the format chosen for the next read, write or format.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/settings_store.h"
#include "formats/operation.h"
#include "platform/win32_types.h"

namespace sx::wizard {

// Every key lies below this path of the store.
inline constexpr const char* kSettingsPath = "/Sectorix/v2.2";
// The toolkit's store is opened under this application name, with no vendor
// name.
inline constexpr const char* kStoreAppName = "Marvista Consulting Ltd.";

// The format the next operation uses. The geometry comes first so that a
// geometry the driver reports or a session detects is copied in whole.
struct ChosenFormat {
  DISK_GEOMETRY geometry{};  // cylinders, identifier, heads, sectors, bytes per sector
  std::int32_t nameIndex = 0;

  std::uint32_t Identifier() const { return geometry.MediaType; }
  void SetIdentifier(std::uint32_t id) { geometry.MediaType = static_cast<MEDIA_TYPE>(id); }
};

// The image file offered until the user names one: "C:\Temp\Drive.img" on
// Windows; elsewhere, where that would be a file of that odd name in
// whatever folder is current, Drive.img in the home folder, as a full path.
std::string DefaultFileName();

// Loaded when constructed, saved once: by Save() or, failing that, when
// destroyed. Fields are read and written directly by the pages.
class WizardSettings {
 public:
  // A null store: defaults, and nothing is saved.
  explicit WizardSettings(std::unique_ptr<app::SettingsStore> store);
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
  // Stored by its number, which may be any: the pages read an unknown one as
  // Read.
  formats::Operation operation = formats::Operation::Read;
  std::int32_t diagFunction = 0;
  std::int32_t drive = 0;
  std::int32_t formatId = -1;
  std::int32_t formatNameIndex = 0;
  std::string fileName = DefaultFileName();
  std::string fileLayout;
  bool skipBadSectors = true;
  bool markBadSectors = true;
  bool slowStepRate = false;
  bool autoDetectFormat = true;
  bool verifyWhileFormat = false;

 private:
  void Load();

  std::unique_ptr<app::SettingsStore> store_;
};

}  // namespace sx::wizard
