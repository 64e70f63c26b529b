#include "wizard/settings.h"

#include <cstdlib>
#include <filesystem>
#include <variant>

#include "platform/file_names.h"

namespace sx::wizard {
namespace {

using FlagField = bool WizardSettings::*;
using NumberField = std::int32_t WizardSettings::*;
using TextField = std::string WizardSettings::*;
using OperationField = formats::Operation WizardSettings::*;

struct Key {
  const char* name;
  std::variant<FlagField, NumberField, TextField, OperationField> field;
};

// Read and written in this order.
const Key kOptions[] = {
    {"Options/RestoreSettingsOnStartup", &WizardSettings::restoreOnStartup},
    {"Options/SaveSettingsOnExit", &WizardSettings::saveOnExit},
    {"Options/DisplayFormatWarning", &WizardSettings::displayFormatWarning},
    {"Options/DisplayIntroWarning", &WizardSettings::displayIntroWarning},
};

const Key kDefaults[] = {
    {"Defaults/Function", &WizardSettings::operation},
    {"Defaults/DiagFunction", &WizardSettings::diagFunction},
    {"Defaults/Drive", &WizardSettings::drive},
    {"Defaults/FormatID", &WizardSettings::formatId},
    {"Defaults/FormatDescrIndex", &WizardSettings::formatNameIndex},
    {"Defaults/Filename", &WizardSettings::fileName},
    {"Defaults/FileFormat", &WizardSettings::fileLayout},
    {"Defaults/SkipBadSectors", &WizardSettings::skipBadSectors},
    {"Defaults/MarkBadSectors", &WizardSettings::markBadSectors},
    {"Defaults/SlowStepRate", &WizardSettings::slowStepRate},
    {"Defaults/AutoDetectFormat", &WizardSettings::autoDetectFormat},
    {"Defaults/VerifyWhileFormat", &WizardSettings::verifyWhileFormat},
};

// A key that cannot be read leaves the member at its present value, which is how defaults survive.
// Flags accept each nonzero number as true.
void ReadKey(app::SettingsStore& store, WizardSettings& s, const Key& key) {
  if (auto* flag = std::get_if<FlagField>(&key.field)) {
    std::int32_t v = 0;
    if (store.ReadNumber(key.name, v)) s.*(*flag) = v != 0;
  } else if (auto* number = std::get_if<NumberField>(&key.field)) {
    std::int32_t v = 0;
    if (store.ReadNumber(key.name, v)) s.*(*number) = v;
  } else if (auto* operation = std::get_if<OperationField>(&key.field)) {
    std::int32_t v = 0;
    // The number is not checked here; ShownChoice and VisibleFor treat an unknown operation as
    // read.
    if (store.ReadNumber(key.name, v)) s.*(*operation) = static_cast<formats::Operation>(v);
  } else {
    std::string v;
    // The member holds the expanded text, so WriteKey later stores that and not the variables.
    if (store.ReadText(key.name, v)) s.*std::get<TextField>(key.field) = app::ExpandEnvironment(v);
  }
}

void WriteKey(app::SettingsStore& store, const WizardSettings& s, const Key& key) {
  if (auto* flag = std::get_if<FlagField>(&key.field)) {
    store.WriteNumber(key.name, s.*(*flag) ? 1 : 0);
  } else if (auto* number = std::get_if<NumberField>(&key.field)) {
    store.WriteNumber(key.name, s.*(*number));
  } else if (auto* operation = std::get_if<OperationField>(&key.field)) {
    store.WriteNumber(key.name, static_cast<std::int32_t>(s.*(*operation)));
  } else {
    store.WriteText(key.name, s.*std::get<TextField>(key.field));
  }
}

}  // namespace

std::string DefaultFileName() {
  const std::string folder = platform::DefaultFilesFolder();
  if (folder.empty()) return "Drive.img";
  return platform::PathText(platform::FsPath(folder) / "Drive.img");
}

WizardSettings::WizardSettings(std::unique_ptr<app::SettingsStore> store)
    : store_(std::move(store)) {
  Load();
}

WizardSettings::~WizardSettings() { Save(); }

void WizardSettings::Load() {
  if (!store_) return;
  store_->SetPath(kSettingsPath);
  // The options have to be read first, because restoreOnStartup among them decides whether the
  // remembered choices are loaded at all.
  for (const Key& key : kOptions) ReadKey(*store_, *this, key);
  if (!restoreOnStartup) return;
  for (const Key& key : kDefaults) ReadKey(*store_, *this, key);
}

void WizardSettings::Save() {
  if (!store_) return;
  store_->SetPath(kSettingsPath);
  // With saveOnExit off not even the options are written, so turning it off is not itself
  // remembered.
  if (saveOnExit) {
    for (const Key& key : kOptions) WriteKey(*store_, *this, key);
    for (const Key& key : kDefaults) WriteKey(*store_, *this, key);
    store_->Flush();
  }
  // Dropping the store makes Save a one-time step: changes made afterwards are not stored, and the
  // destructor's call returns at once.
  store_.reset();
}

}  // namespace sx::wizard
