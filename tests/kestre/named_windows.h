// Finding a window's controls by their names, as a user's script does.
#pragma once

#include <algorithm>
#include <vector>

#include <wx/window.h>

namespace sx::kestre::test {

// `top` and the windows below it that carry `name`, in no set order.
inline std::vector<wxWindow*> WindowsNamed(wxWindow& top, const wxString& name) {
  std::vector<wxWindow*> found;
  if (top.GetName() == name) found.push_back(&top);
  for (wxWindow* child : top.GetChildren()) {
    const std::vector<wxWindow*> below = WindowsNamed(*child, name);
    found.insert(found.end(), below.begin(), below.end());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// `windows` in the order WindowsNamed gives them.
inline std::vector<wxWindow*> Sorted(std::vector<wxWindow*> windows) {
  std::sort(windows.begin(), windows.end());
  return windows;
}

}  // namespace sx::kestre::test
