// A window kept inside the screen it opens on: moved in, and made smaller
// when it is larger than the screen's free area.
#pragma once

#include <algorithm>

#include <wx/display.h>
#include <wx/window.h>

namespace sx::kestre {

inline void KeepOnScreen(wxWindow& window) {
  const int index = wxDisplay::GetFromWindow(&window);
  const wxRect area =
      wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
  wxRect r = window.GetRect();
  r.width = std::min(r.width, area.width);
  r.height = std::min(r.height, area.height);
  r.x = std::clamp(r.x, area.x, area.GetRight() - r.width + 1);
  r.y = std::clamp(r.y, area.y, area.GetBottom() - r.height + 1);
  if (r != window.GetRect()) window.SetSize(r);
}

}  // namespace sx::kestre
