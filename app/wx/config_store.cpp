#include "app/wx/config_store.h"

#include <wx/config.h>
#include <wx/fileconf.h>

namespace sx::app {
namespace {

class WxConfigStore final : public SettingsStore {
 public:
  explicit WxConfigStore(std::unique_ptr<wxConfigBase> config) : config_(std::move(config)) {
    // Expansion is ours (ExpandEnvironment), the same on every platform.
    config_->SetExpandEnvVars(false);
  }

  void SetPath(const std::string& path) override { config_->SetPath(wxString::FromUTF8(path)); }

  bool ReadNumber(const std::string& key, std::int32_t& value) override {
    long v = 0;
    if (!config_->Read(wxString::FromUTF8(key), &v)) return false;
    value = static_cast<std::int32_t>(v);
    return true;
  }

  bool ReadText(const std::string& key, std::string& value) override {
    wxString v;
    if (!config_->Read(wxString::FromUTF8(key), &v)) return false;
    value = v.utf8_string();
    return true;
  }

  void WriteNumber(const std::string& key, std::int32_t value) override {
    config_->Write(wxString::FromUTF8(key), static_cast<long>(value));
  }

  void WriteText(const std::string& key, const std::string& value) override {
    config_->Write(wxString::FromUTF8(key), wxString::FromUTF8(value));
  }

  void Flush() override { config_->Flush(); }

 private:
  std::unique_ptr<wxConfigBase> config_;
};

}  // namespace

std::unique_ptr<SettingsStore> OpenDefaultStore(const std::string& appName) {
#if defined(_WIN32)
  // The per-user registry; no machine-wide branch.
  const long style = 0;
#else
  // Without this flag the file store keeps nothing at all: the user's own
  // file is the counterpart of the per-user registry key.
  const long style = wxCONFIG_USE_LOCAL_FILE;
#endif
  auto config = std::make_unique<wxConfig>(wxString::FromUTF8(appName), wxEmptyString,
                                           wxEmptyString, wxEmptyString, style);
  return std::make_unique<WxConfigStore>(std::move(config));
}

std::unique_ptr<SettingsStore> OpenFileStore(const std::string& path) {
  auto config = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString,
                                               wxString::FromUTF8(path), wxEmptyString,
                                               wxCONFIG_USE_LOCAL_FILE);
  return std::make_unique<WxConfigStore>(std::move(config));
}

}  // namespace sx::app
