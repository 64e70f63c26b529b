#include "app/wx/program_icon.h"

#if defined(__WXMSW__)

// Windows: the icon resource "SECTORIX" of resources/sectorix.rc.
namespace sx::app {

wxIcon ProgramIcon() { return wxIcon(wxS("SECTORIX"), wxBITMAP_TYPE_ICO_RESOURCE, 32, 32); }

wxBitmap ProgramBitmap() {
  wxBitmap bitmap;
  bitmap.CopyFromIcon(ProgramIcon());
  return bitmap;
}

wxIconBundle ProgramIcons() { return wxIconBundle(wxS("SECTORIX"), nullptr); }

}  // namespace sx::app

#else

// Elsewhere the same two images, compiled in.
#include "resources/sectorix_16.xpm"
#include "resources/sectorix_32.xpm"

namespace sx::app {

wxIcon ProgramIcon() { return wxIcon(sectorix_32_xpm); }

wxBitmap ProgramBitmap() { return wxBitmap(sectorix_32_xpm); }

wxIconBundle ProgramIcons() {
  wxIconBundle icons;
  icons.AddIcon(wxIcon(sectorix_32_xpm));
  icons.AddIcon(wxIcon(sectorix_16_xpm));
  return icons;
}

}  // namespace sx::app

#endif
