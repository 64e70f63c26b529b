// Pictures of windows for docs/screenshots, taken by the programs' tours
// under Xvfb: the X server's picture of a window, by ImageMagick's import,
// and a scratch home in which the toolkit draws the same way every time.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <wx/utils.h>
#include <wx/window.h>

namespace sx::support {

// Saves `window` as it is on the screen into `path` (a PNG).
inline bool ShootWindow(wxWindow& window, const std::string& path) {
  window.Raise();
  // Repainted whole: GTK draws the focus ring a key press turned on only
  // when the button is painted again.
  window.Refresh();
  window.Update();
  const wxRect r = window.GetScreenRect();
  const std::string crop = std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                           std::to_string(r.x) + "+" + std::to_string(r.y);
  const char* const args[] = {"import", "-window", "root", "-crop", crop.c_str(), "+repage",
                              path.c_str(), nullptr};
  return wxExecute(args, wxEXEC_SYNC | wxEXEC_BLOCK) == 0;
}

// HOME and the configuration folder in `home`, which also becomes the
// current folder, so that no machine's path shows in the pictures; without
// animations a control is pictured in its final state, not half way
// through a transition (a radio button being checked, say).
inline void UseTourHome(const std::filesystem::path& home) {
  ::setenv("HOME", home.c_str(), 1);
  const std::filesystem::path config = home / ".config";
  std::filesystem::create_directories(config / "gtk-3.0");
  std::ofstream(config / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-enable-animations=false\n";
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  std::filesystem::current_path(home);
}

}  // namespace sx::support
