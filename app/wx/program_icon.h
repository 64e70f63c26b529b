// The program icon "SECTORIX": 32x32 and 16x16, 16 colours.
#pragma once

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/iconbndl.h>

namespace sx::app {

wxIconBundle ProgramIcons();
// The 32x32 image.
wxIcon ProgramIcon();
wxBitmap ProgramBitmap();

}  // namespace sx::app
