// The pictures' sources on any bytes: a rescue map, an ImageDisk image or a
// sector-ID map, told apart by content as `sectorix picture` does. Whatever
// is taken is drawn within its layout, as PNG that decodes to the same
// raster, and as SVG.
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "picture/png_file.h"
#include "picture/sources.h"

using namespace sx::picture;
using sx::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = (sx::fuzz::ScratchFolder() / "source").string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string error;
  const auto drawn = PictureOfFile(path, error);
  if (!drawn) {
    Check(!error.empty(), "a source refused without a reason");
    return 0;
  }
  const PictureLayout layout(*drawn);
  for (const Track& t : drawn->tracks) {
    Check(t.cylinder < drawn->cylinders && t.head < drawn->heads, "a track outside the disk");
    for (std::size_t i = 0; i < t.cells.size(); ++i) {
      const Rect r = layout.CellRect(t.cylinder, t.head, i);
      Check(r.x >= 0 && r.y >= 0 && r.x + r.width <= layout.Width() &&
                r.y + r.height <= layout.Height(),
            "a cell outside the picture");
    }
  }
  const Raster raster = DrawPicture(*drawn);
  Check(raster.width == layout.Width() && raster.height == layout.Height(), "raster size");
  const auto png = EncodePng(raster, error);
  Check(!png.empty(), "a picture that does not encode");
  const auto back = DecodePng(png, error);
  Check(back && back->rgb == raster.rgb, "PNG does not decode to the picture drawn");
  const std::string svg = PictureSvg(*drawn);
  Check(svg.size() > 6 && svg.compare(svg.size() - 7, 7, "</svg>\n") == 0, "SVG not closed");
  return 0;
}
