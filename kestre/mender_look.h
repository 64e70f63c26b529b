// What the image mender's two windows share in their look: the colours, and
// sizes given in twips.
#pragma once

#include <cmath>

#include <wx/colour.h>
#include <wx/window.h>

namespace sx::kestre {

inline wxColour MenderBackground() { return wxColour(233, 234, 248); }
inline wxColour MenderButtonColour() { return wxColour(212, 212, 255); }

// Twips are 1/1440 inch: 15 to a pixel at 96 dots per inch, scaled to the
// screen by the window.
inline int TwipsToPixels(const wxWindow& window, int twips) {
  return window.FromDIP(static_cast<int>(std::lround(twips / 15.0)));
}
inline wxSize TwipsToPixels(const wxWindow& window, int width, int height) {
  return {TwipsToPixels(window, width), TwipsToPixels(window, height)};
}

}  // namespace sx::kestre
