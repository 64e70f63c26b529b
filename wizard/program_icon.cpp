/*
 * Wraps the built-in XPM images as wxWidgets objects; the bundle holds two images so that a
 * fitting one can be picked.
 */
#include "wizard/program_icon.h"

#include "resources/sectorix_16.xpm"
#include "resources/sectorix_32.xpm"

namespace sx::wizard {

wxIcon ProgramIcon() { return wxIcon(sectorix_32_xpm); }

wxBitmap ProgramBitmap() { return wxBitmap(sectorix_32_xpm); }

wxIconBundle ProgramIcons() {
  wxIconBundle icons;
  icons.AddIcon(wxIcon(sectorix_32_xpm));
  icons.AddIcon(wxIcon(sectorix_16_xpm));
  return icons;
}

}  // namespace sx::wizard
