#include "kestre/proportional_layout.h"

#include <algorithm>
#include <cmath>

namespace sx::kestre {
namespace {

int Part(int value, int of, int in) {
  return static_cast<int>(std::lround(static_cast<double>(value) * in / std::max(of, 1)));
}

}  // namespace

ProportionalLayout::ProportionalLayout(wxWindow& container, wxSize design)
    : container_(container), design_(design) {}

void ProportionalLayout::Place(wxWindow* control, const wxRect& designRect, bool keepHeight) {
  for (Entry& e : entries_) {
    if (e.control != control) continue;
    e.design = designRect;
    return;
  }
  entries_.push_back(
      {control, designRect, control->GetFont().GetFractionalPointSize(), keepHeight});
}

wxRect ProportionalLayout::Scaled(const wxRect& r, wxSize client) const {
  const int x = Part(r.x, design_.x, client.x), y = Part(r.y, design_.y, client.y);
  // Edges are scaled, not widths, so neighbours still meet. From 600 to 900 wide, x 10 and width
  // 15 become 15 to 38, and a control starting at 25 also starts at 38.
  const int right = Part(r.GetRight() + 1, design_.x, client.x);
  const int bottom = Part(r.GetBottom() + 1, design_.y, client.y);
  return {x, y, std::max(right - x, 1), std::max(bottom - y, 1)};
}

// Against the design at the display's scale: the fonts' points are scaled
// by the system already.
double ProportionalLayout::FontScale(wxSize client) const {
  return static_cast<double>(client.x) / std::max(container_.FromDIP(design_.x), 1);
}

void ProportionalLayout::Apply() {
  const wxSize client = container_.GetClientSize();
  if (client.x <= 0 || client.y <= 0) return;
  for (const Entry& e : entries_) {
    wxRect r = Scaled(e.design, client);
    if (e.keepHeight) r.height = container_.FromDIP(e.design.height);
    if (e.fontPoints > 0) {
      wxFont font = e.control->GetFont();
      font.SetFractionalPointSize(std::max(6.0, e.fontPoints * FontScale(client)));
      e.control->SetFont(font);
    }
    e.control->SetSize(r);
  }
}

}  // namespace sx::kestre
