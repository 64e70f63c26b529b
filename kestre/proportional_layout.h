// Controls that keep their fractions of a window: each is placed by its
// rectangle at the window's design size, and on every resize it is moved
// and sized to the same fractions of the window's inner size, its font
// scaled by the width. A control may keep its own height.
#pragma once

#include <vector>

#include <wx/gdicmn.h>
#include <wx/window.h>

namespace sx::kestre {

class ProportionalLayout {
 public:
  // `container`'s client area stands for `design`.
  ProportionalLayout(wxWindow& container, wxSize design);

  // Places `control` at `designRect`; placing it again moves it.
  void Place(wxWindow* control, const wxRect& designRect, bool keepHeight = false);
  // Moves, sizes and scales every control for the container's size now.
  void Apply();
  // The rectangle `designRect` takes in a client area of `client`.
  wxRect Scaled(const wxRect& designRect, wxSize client) const;
  double FontScale(wxSize client) const;

 private:
  struct Entry {
    wxWindow* control;
    wxRect design;
    double fontPoints;
    bool keepHeight;
  };

  wxWindow& container_;
  wxSize design_;
  std::vector<Entry> entries_;
};

}  // namespace sx::kestre
