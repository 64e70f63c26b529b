/*
 * Decodes PNG pictures compiled into the program and draws them. Picture finds one by name,
 * PictureBitmap scales it once, and PictureWindow keeps the decoded original and derives from it a
 * bitmap of its present size.
 */
#include "kestre/pictures.h"

#include <wx/dcbuffer.h>
#include <wx/mstream.h>

#include "kestre/embedded_files.h"

namespace sx::kestre {

wxImage Picture(std::string_view name) {
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
    if (name != kEmbeddedFiles[i].name) continue;
    // The stream reads the embedded bytes in place, and wxImage decodes them before it goes.
    wxMemoryInputStream in(kEmbeddedFiles[i].data, kEmbeddedFiles[i].size);
    return wxImage(in, wxBITMAP_TYPE_PNG);
  }
  return {};
}

wxBitmap PictureBitmap(std::string_view name, wxSize size) {
  wxImage image = Picture(name);
  if (image.IsOk() && size.x > 0 && size.y > 0 && size != image.GetSize())
    image.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
  return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

PictureWindow::PictureWindow(wxWindow* parent, std::string_view name)
    : wxWindow(parent, wxID_ANY), image_(Picture(name)) {
  // wxAutoBufferedPaintDC requires this style.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &PictureWindow::OnPaint, this);
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    // Stretching changes the whole picture, not just the newly exposed strip.
    Refresh();
    e.Skip();
  });
}

void PictureWindow::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  // The picture's transparent parts show the parent's colour: where paints
  // go through a shared buffer (Windows), it holds the last window's pixels.
  dc.SetBackground(GetParent()->GetBackgroundColour());
  dc.Clear();
  if (!image_.IsOk() || size.x <= 0 || size.y <= 0) return;
  // Scaling from the original, and only when the size differs, avoids both repeated work and
  // accumulated blur.
  if (!scaled_.IsOk() || scaled_.GetSize() != size)
    scaled_ = wxBitmap(image_.Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH));
  dc.DrawBitmap(scaled_, 0, 0);
}

}  // namespace sx::kestre
