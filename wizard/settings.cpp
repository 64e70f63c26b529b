#include "wizard/settings.h"

#include <cstdlib>
#include <variant>

namespace sx::wizard {
namespace {

using FlagField = bool WizardSettings::*;
using NumberField = std::int32_t WizardSettings::*;
using TextField = std::string WizardSettings::*;

struct Key {
  const char* name;
  std::variant<FlagField, NumberField, TextField> field;
};

// Read and written in this order.
const Key kOptions[] = {
    {"Options/RestoreSettingsOnStartup", &WizardSettings::restoreOnStartup},
    {"Options/SaveSettingsOnExit", &WizardSettings::saveOnExit},
    {"Options/DisplayFormatWarning", &WizardSettings::displayFormatWarning},
    {"Options/DisplayIntroWarning", &WizardSettings::displayIntroWarning},
};

const Key kDefaults[] = {
    {"Defaults/Function", &WizardSettings::function},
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

void ReadKey(SettingsStore& store, WizardSettings& s, const Key& key) {
  if (auto* flag = std::get_if<FlagField>(&key.field)) {
    std::int32_t v = 0;
    if (store.ReadNumber(key.name, v)) s.*(*flag) = v != 0;
  } else if (auto* number = std::get_if<NumberField>(&key.field)) {
    std::int32_t v = 0;
    if (store.ReadNumber(key.name, v)) s.*(*number) = v;
  } else {
    std::string v;
    if (store.ReadText(key.name, v)) s.*std::get<TextField>(key.field) = ExpandEnvironment(v);
  }
}

void WriteKey(SettingsStore& store, const WizardSettings& s, const Key& key) {
  if (auto* flag = std::get_if<FlagField>(&key.field)) {
    store.WriteNumber(key.name, s.*(*flag) ? 1 : 0);
  } else if (auto* number = std::get_if<NumberField>(&key.field)) {
    store.WriteNumber(key.name, s.*(*number));
  } else {
    store.WriteText(key.name, s.*std::get<TextField>(key.field));
  }
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string ExpandEnvironment(std::string_view text, const EnvLookup& lookup) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    std::size_t nameStart = 0, nameEnd = 0, next = 0;
    if (c == '%') {
      const std::size_t close = text.find('%', i + 1);
      if (close != std::string_view::npos && close > i + 1) {
        nameStart = i + 1, nameEnd = close, next = close + 1;
      }
    } else if (c == '$' && i + 1 < text.size() && text[i + 1] == '{') {
      const std::size_t close = text.find('}', i + 2);
      if (close != std::string_view::npos && close > i + 2) {
        nameStart = i + 2, nameEnd = close, next = close + 1;
      }
    } else if (c == '$') {
      std::size_t j = i + 1;
      while (j < text.size() && IsNameChar(text[j])) ++j;
      if (j > i + 1) nameStart = i + 1, nameEnd = j, next = j;
    }
    if (next != 0) {
      const std::string name(text.substr(nameStart, nameEnd - nameStart));
      if (const char* value = lookup(name)) {
        out += value;
        i = next;
        continue;
      }
      // Not set: keep the reference as written and carry on after it.
      out.append(text.substr(i, next - i));
      i = next;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

std::string ExpandEnvironment(std::string_view text) {
  return ExpandEnvironment(text, [](const std::string& name) { return std::getenv(name.c_str()); });
}

WizardSettings::WizardSettings(std::unique_ptr<SettingsStore> store) : store_(std::move(store)) {
  Load();
}

WizardSettings::~WizardSettings() { Save(); }

void WizardSettings::Load() {
  if (!store_) return;
  store_->SetPath(kSettingsPath);
  for (const Key& key : kOptions) ReadKey(*store_, *this, key);
  if (!restoreOnStartup) return;
  for (const Key& key : kDefaults) ReadKey(*store_, *this, key);
}

void WizardSettings::Save() {
  if (!store_) return;
  store_->SetPath(kSettingsPath);
  if (saveOnExit) {
    for (const Key& key : kOptions) WriteKey(*store_, *this, key);
    for (const Key& key : kDefaults) WriteKey(*store_, *this, key);
    store_->Flush();
  }
  store_.reset();
}

}  // namespace sx::wizard
