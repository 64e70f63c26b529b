// A picture of a disk: one row per cylinder, the sides apart, each sector a
// cell coloured by what is known of it. The sources (a rescue map, an
// ImageDisk image, a sector-ID map) fill the model (picture/sources.h); this
// lays it out and draws it, as an RGB raster for PNG files or as SVG text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sx::picture {

enum class CellState : std::uint8_t {
  Good,        // read good at the first try
  Retried,     // read good, but only after retries
  DataError,   // its ID found, its data field unreadable
  Missing,     // no ID of it on the track
  Unreadable,  // unreadable, the source not saying why
  NotTried,    // not read yet
  NotKept,     // the image keeps none of it, so it is never read
};
inline constexpr std::size_t kCellStates = 7;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// "good", "read after retries", ... as the legend says them.
const char* StateName(CellState state);
Rgb StateColour(CellState state);
// Whether the state stands for a sector that could not be read.
bool IsBad(CellState state);

struct Cell {
  CellState state = CellState::NotTried;
  int sector = -1;  // its ID's sector number where the source knows it
  unsigned reads = 0;  // read requests that reached for it, where known
};

struct Track {
  unsigned cylinder = 0;
  unsigned head = 0;
  std::vector<Cell> cells;  // in the order the source knows them
};

struct DiskPicture {
  std::string title;   // the format, or the disk's shape
  std::string source;  // the name of what it was drawn from
  unsigned cylinders = 0;
  unsigned heads = 1;
  std::vector<Track> tracks;
  // The states the source can tell apart, in the legend's order.
  std::vector<CellState> legend;

  std::array<std::size_t, kCellStates> Counts() const;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Where everything of a picture goes, in pixels.
class PictureLayout {
 public:
  explicit PictureLayout(const DiskPicture& picture);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The cell `index` of the track at (cylinder, head).
  Rect CellRect(unsigned cylinder, unsigned head, std::size_t index) const;
  int CellWidth() const { return cellWidth_; }
  int RowHeight() const { return rowHeight_; }
  int GridTop() const { return gridTop_; }
  int BlockLeft(unsigned head) const;
  int BlockWidth() const { return blockWidth_; }
  int LegendTop() const { return legendTop_; }

 private:
  int width_ = 0, height_ = 0;
  int cellWidth_ = 0, rowHeight_ = 0;
  int gridTop_ = 0, gridLeft_ = 0, blockWidth_ = 0, blockGap_ = 0;
  int legendTop_ = 0;
};

struct Raster {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // rows top down, three bytes a pixel
  Rgb At(int x, int y) const;
};

Raster DrawPicture(const DiskPicture& picture);
std::string PictureSvg(const DiskPicture& picture);

}  // namespace sx::picture
