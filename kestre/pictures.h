// kestre's pictures (toolbar, splash screen, window background), and a
// window that shows one stretched to its size.
#pragma once

#include <string_view>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/window.h>

namespace sx::kestre {

// The picture of that name; an empty image when there is none.
wxImage Picture(std::string_view name);
// Scaled to `size` (nothing changed for an invalid size).
wxBitmap PictureBitmap(std::string_view name, wxSize size = wxDefaultSize);

// Paints its picture over the whole of itself.
class PictureWindow : public wxWindow {
 public:
  PictureWindow(wxWindow* parent, std::string_view name);
  const wxImage& Image() const { return image_; }

 private:
  void OnPaint(wxPaintEvent& event);

  wxImage image_;
  wxBitmap scaled_;
};

}  // namespace sx::kestre
