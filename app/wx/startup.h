// How a desktop program of the suite starts and ends: the drives it talks
// to, its name, icons and sound folders on the wx ui, which becomes the
// current one until the program ends.
#pragma once

#include <string>
#include <vector>

// Project headers with Win32 types first: wx defines TRUE and FALSE.
#include "ui/wx/wx_ui.h"

#include <wx/app.h>

namespace sx::app {

// Away from Windows the device paths reach the emulated drives (on Linux the
// real ones when SECTORIX_REAL_DRIVES chooses them); then `app`
// gets its display name and `ui` the program icons and sound folders, and
// becomes ui::Current().
void StartDesktopProgram(wxApp& app, ui::WxUi& ui, const std::string& displayName);
// Undoes what StartDesktopProgram set on the ui side.
void EndDesktopProgram();

// The program's arguments as UTF-8, the program itself first.
std::vector<std::string> ProgramArguments(const wxApp& app);

// Where the program's sound files lie: beside it, or installed below share/.
std::vector<std::string> SoundFolders();

}  // namespace sx::app
