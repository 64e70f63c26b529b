// Image files chosen as the main window's open dialog hands them over: the
// folder and the names, analysed by the same CollectImageInfo.
#pragma once

#include <string>
#include <vector>

#include "kestre/core/file_dialogs.h"
#include "kestre/core/settings.h"

namespace sx::kestre::test {

inline ImageSelection Chosen(const std::string& folder, const std::vector<std::string>& names) {
  KestreSettings settings;
  FileDialogs dialogs(settings, "Kestre Win.ini");  // only read, never written here
  ChosenImages chosen;
  chosen.files.push_back(folder);
  chosen.files.insert(chosen.files.end(), names.begin(), names.end());
  dialogs.CollectImageInfo(chosen);
  return dialogs.Selection();
}

}  // namespace sx::kestre::test
