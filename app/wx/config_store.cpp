#include "app/wx/config_store.h"

#include <filesystem>
#include <string>
#include <type_traits>

#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/log.h>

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

// Why the file at `path` is not to be read, or empty when it may be: a
// missing file is a new store.
std::string Unreadable(const wxString& path) {
  namespace fs = std::filesystem;
  const fs::path file(path.utf8_string());
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (!fs::exists(status)) return {};
  const bool regular = fs::is_regular_file(status);
  if (regular && fs::file_size(file, ec) <= kMaxSettingsFileBytes && !ec) return {};
  return "The settings file " + file.string() + " is " +
         (regular ? "larger than " + std::to_string(kMaxSettingsFileBytes) + " bytes" : "not a plain file") +
         ", so it was not read: the program uses its default settings and leaves the file as it is.";
}

// While the toolkit reads a settings file: a damaged line is skipped and its
// key reads as missing, so the toolkit's own complaints about it (log
// messages, and assertions on some lines: an empty key, a stray bracket)
// would only be windows the user can do nothing with.
class QuietParse {
 public:
  QuietParse() : previous_(wxSetAssertHandler(nullptr)) {}
  ~QuietParse() { wxSetAssertHandler(previous_); }
  QuietParse(const QuietParse&) = delete;
  QuietParse& operator=(const QuietParse&) = delete;

 private:
  wxLogNull log_;
  wxAssertHandler_t previous_;
};

// True, with `problem` set, when the file at `path` is not to be read.
bool Refused(const wxString& path, std::string* problem) {
  std::string why = Unreadable(path);
  if (why.empty()) return false;
  if (problem) *problem = std::move(why);
  return true;
}

}  // namespace

std::unique_ptr<SettingsStore> OpenDefaultStore(const std::string& appName, std::string* problem) {
  const wxString app = wxString::FromUTF8(appName);
  // The toolkit's own store: the per-user registry where it has one (no
  // machine-wide branch), else a file, which without this flag keeps nothing
  // at all: the user's own file is the counterpart of the per-user key.
  long style = 0;
  if constexpr (std::is_same_v<wxConfig, wxFileConfig>) {
    style = wxCONFIG_USE_LOCAL_FILE;
    if (Refused(wxFileConfig::GetLocalFileName(app, style), problem)) return nullptr;
  }
  const QuietParse quiet;
  auto config = std::make_unique<wxConfig>(app, wxEmptyString, wxEmptyString, wxEmptyString, style);
  return std::make_unique<WxConfigStore>(std::move(config));
}

std::unique_ptr<SettingsStore> OpenFileStore(const std::string& path, std::string* problem) {
  if (Refused(wxString::FromUTF8(path), problem)) return nullptr;
  const QuietParse quiet;
  auto config = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString,
                                               wxString::FromUTF8(path), wxEmptyString,
                                               wxCONFIG_USE_LOCAL_FILE);
  return std::make_unique<WxConfigStore>(std::move(config));
}

}  // namespace sx::app
