/*
 * Turns a DiskPicture into pixels or into SVG text. A PictureLayout built from the picture fixes
 * the sizes and positions first, and DrawPicture and PictureSvg both take them from it, so cells
 * and legend boxes stand at the same places in the two outputs. Both work in one order: title and
 * source, side names, cylinder numbers, cells, then the legend with its counts. A state's name,
 * colour and bad flag come from one table indexed by CellState. DrawPicture paints through Canvas,
 * which clips to the raster; PictureSvg appends elements to a string and escapes the text in them.
 */
#include "picture/disk_picture.h"

#include <algorithm>
#include <cstdio>

#include "picture/glyphs.h"

namespace sx::picture {
namespace {

constexpr int kMargin = 16;
constexpr int kTitleScale = 2;
constexpr int kAdvance = kGlyphWidth + 1;  // a letter and the space after it
// Four letters' room, 24 pixels: a number of up to three digits and a space before the first cell.
constexpr int kLabelWidth = 4 * kAdvance;  // "79 " before a row
constexpr int kBlockGap = 24;
constexpr int kLegendLine = 14;
constexpr int kSwatch = 10;

constexpr Rgb kBackground{255, 255, 255};
constexpr Rgb kInk{32, 32, 32};
constexpr Rgb kFaint{110, 110, 110};

// One row of the table below. Info uses a state's value as the index, so the rows must stand in
// CellState's order, and a new state needs its row at the same place and a larger kCellStates.
struct StateInfo {
  const char* name;
  Rgb colour;
  bool bad;
};

// Colours a reader tells apart at a glance, and with most colour blindness.
constexpr StateInfo kStates[kCellStates] = {
    {"good", {46, 160, 67}, false},
    {"read after retries", {240, 190, 40}, false},
    {"unreadable: data error", {214, 39, 40}, true},
    {"missing: no ID found", {123, 50, 148}, true},
    {"unreadable", {230, 97, 1}, true},
    {"not tried yet", {170, 170, 170}, false},
    {"not kept by the layout", {225, 225, 225}, false},
};

const StateInfo& Info(CellState state) { return kStates[static_cast<std::size_t>(state)]; }

// Starts at 1, so that the layout can divide by the result even when no track has a cell.
std::size_t MostCells(const DiskPicture& picture) {
  std::size_t most = 1;
  for (const Track& t : picture.tracks) most = std::max(most, t.cells.size());
  return most;
}

// The width of a text of `length` letters at `scale`.
int TextWidth(std::size_t length, int scale) { return static_cast<int>(length) * kAdvance * scale; }

// The letters of a UTF-8 text as drawn: one box for every character
// outside ASCII.
std::string DrawnLetters(const std::string& text) {
  // UTF-8 lead bytes, 0xC0 and up, become 0x7F, which GlyphPixel draws as a box, and the bytes
  // that continue a character are dropped. A two-byte letter such as C3 A9 thus takes one box and
  // not two.
  std::string out;
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 0x80 && code < 0xC0) continue;  // the rest of a character
    out += code < 0x80 ? c : '\x7F';
  }
  return out;
}

// Gives a text such as "good: 2870". The layout measures it and both outputs write it, so a new
// wording here keeps the width right. Each call counts the whole picture again.
std::string LegendText(const DiskPicture& picture, CellState state) {
  return std::string(StateName(state)) + ": " +
         std::to_string(picture.Counts()[static_cast<std::size_t>(state)]);
}

class Canvas {
 public:
  Canvas(int width, int height) {
    raster_.width = width;
    raster_.height = height;
    raster_.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    Fill({0, 0, width, height}, kBackground);
  }

  // Paints only the part of `r` inside the raster, with the right and bottom edges exclusive: x =
  // -2 with a width of 5 fills columns 0 to 2. A rectangle wholly outside paints nothing.
  void Fill(const Rect& r, Rgb colour) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.width, raster_.width);
    const int y1 = std::min(r.y + r.height, raster_.height);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        // Rows follow each other without padding. In a raster 100 wide, pixel (2, 1) starts at (1
        // * 100 + 2) * 3 = 306. The factors are widened first, so the product is not bound by the
        // range of int.
        const std::size_t at =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(raster_.width) +
             static_cast<std::size_t>(x)) * 3;
        raster_.rgb[at] = colour.r;
        raster_.rgb[at + 1] = colour.g;
        raster_.rgb[at + 2] = colour.b;
      }
  }

  // (x, y) is the top left corner of the first letter. Each ink pixel becomes a square of `scale`
  // by `scale`, and since Fill paints it, text that runs past the edge is cut off there.
  void Text(int x, int y, const std::string& text, int scale, Rgb colour) {
    for (const char c : DrawnLetters(text)) {
      for (int row = 0; row < kGlyphHeight; ++row)
        for (int column = 0; column < kGlyphWidth; ++column)
          if (GlyphPixel(c, column, row))
            Fill({x + column * scale, y + row * scale, scale, scale}, colour);
      x += kAdvance * scale;
    }
  }

  // The last call on a canvas: the pixels move out while width and height stay, so nothing may be
  // filled afterwards.
  Raster Take() { return std::move(raster_); }

 private:
  Raster raster_;
};

std::string Hex(Rgb c) {
  // Exactly enough for "#", six digits and the closing zero.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

// Text for XML: markup characters as entities, and control characters
// (which XML cannot hold) as visible escapes.
std::string Xml(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Bytes from 0x80 up compare as unsigned and pass unchanged, which keeps UTF-8 characters
    // whole. A signed char would be below 0x20 and be escaped.
    const auto code = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (code < 0x20 || code == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out;
}

// `y` is the baseline of the text, not its top as in Canvas::Text, so callers add an offset to the
// raster's positions.
std::string SvgText(int x, int y, const std::string& text, int size, Rgb colour,
                    const char* weight = "normal") {
  return "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" font-size=\"" +
         std::to_string(size) + "\" font-weight=\"" + weight + "\" fill=\"" + Hex(colour) +
         "\">" + Xml(text) + "</text>\n";
}

// The tag is left open so that a caller can add attributes or a child element; it must then close
// it with "/>" or with ">" and an end tag.
std::string SvgRect(const Rect& r, Rgb colour) {
  return "<rect x=\"" + std::to_string(r.x) + "\" y=\"" + std::to_string(r.y) + "\" width=\"" +
         std::to_string(r.width) + "\" height=\"" + std::to_string(r.height) + "\" fill=\"" +
         Hex(colour) + "\"";
}

std::string SideName(unsigned head) { return "side " + std::to_string(head); }

// Which rows get their cylinder's number: every one where there is room,
// else every fifth.
bool Labelled(unsigned cylinder, int rowHeight) {
  // Letters need 12 pixels a row. Forty cylinders give rows of 14, all numbered; eighty give rows
  // of 7, where only 0, 5, 10 and so on are.
  return rowHeight >= kGlyphHeight + 5 ? true : cylinder % 5 == 0;
}

}  // namespace

const char* StateName(CellState state) { return Info(state).name; }
Rgb StateColour(CellState state) { return Info(state).colour; }
bool IsBad(CellState state) { return Info(state).bad; }

std::array<std::size_t, kCellStates> DiskPicture::Counts() const {
  std::array<std::size_t, kCellStates> counts{};
  for (const Track& t : tracks)
    for (const Cell& c : t.cells) ++counts[static_cast<std::size_t>(c.state)];
  return counts;
}

PictureLayout::PictureLayout(const DiskPicture& picture) {
  // At least one of each, so that an empty picture neither divides by zero nor takes 1 from an
  // unsigned 0 further down.
  const unsigned cylinders = std::max(picture.cylinders, 1u);
  const unsigned heads = std::max(picture.heads, 1u);
  const int most = static_cast<int>(MostCells(picture));
  // Forty and eighty cylinders, eight to thirty-six sectors, all about one
  // size on the screen.
  rowHeight_ = std::clamp(560 / static_cast<int>(cylinders), 5, 14);
  // Whole division, then the bounds: 18 sectors give 432 / 18 = 24 pixels a cell, while 60 would
  // give 7 and are raised to 8, so the picture grows wider rather than its cells too thin.
  cellWidth_ = std::clamp(432 / most, 8, 24);
  blockWidth_ = kLabelWidth + most * cellWidth_;
  blockGap_ = kBlockGap;
  gridLeft_ = kMargin;
  // The title, the source's name under it, then the sides' names.
  gridTop_ = kMargin + kGlyphHeight * kTitleScale + 8 + kGlyphHeight + 10 + kGlyphHeight + 5;
  // With 80 cylinders the grid starts at 67 and ends at 67 + 80 * 7 = 627, so the legend begins at
  // 643.
  legendTop_ = gridTop_ + static_cast<int>(cylinders) * rowHeight_ + 16;

  // Counts the letters drawn, not the bytes, or a title outside ASCII would make the picture too
  // wide. The title has twice the scale of the other texts.
  int textWidth = TextWidth(DrawnLetters(picture.title).size(), kTitleScale);
  textWidth = std::max(textWidth, TextWidth(DrawnLetters(picture.source).size(), 1));
  for (const CellState s : picture.legend)
    textWidth = std::max(textWidth, kSwatch + 6 + TextWidth(LegendText(picture, s).size(), 1));
  // Gaps lie only between sides, hence heads - 1. Two sides of 18 sectors take 2 * 456 + 24 = 936
  // pixels, or 968 with the margins.
  const int gridWidth = static_cast<int>(heads) * blockWidth_ +
                        static_cast<int>(heads - 1) * blockGap_;
  width_ = 2 * kMargin + std::max(gridWidth, textWidth);
  height_ = legendTop_ + static_cast<int>(picture.legend.size()) * kLegendLine + kMargin;
}

int PictureLayout::BlockLeft(unsigned head) const {
  return gridLeft_ + static_cast<int>(head) * (blockWidth_ + blockGap_);
}

// Each cell is one pixel smaller than its step both ways, which leaves a thin line of background
// between neighbours. The arguments are not checked against the picture.
Rect PictureLayout::CellRect(unsigned cylinder, unsigned head, std::size_t index) const {
  return {BlockLeft(head) + kLabelWidth + static_cast<int>(index) * cellWidth_,
          gridTop_ + static_cast<int>(cylinder) * rowHeight_, cellWidth_ - 1, rowHeight_ - 1};
}

// (x, y) must lie inside the raster; unlike Fill, this does not clip.
Rgb Raster::At(int x, int y) const {
  const std::size_t at =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
      3;
  return {rgb[at], rgb[at + 1], rgb[at + 2]};
}

Raster DrawPicture(const DiskPicture& picture) {
  const PictureLayout layout(picture);
  Canvas canvas(layout.Width(), layout.Height());
  canvas.Text(kMargin, kMargin, picture.title, kTitleScale, kInk);
  canvas.Text(kMargin, kMargin + kGlyphHeight * kTitleScale + 8, picture.source, 1, kFaint);
  // Steps back over the last terms of the layout's grid top, the height of the names and five
  // pixels. Change the two together.
  const int sidesTop = layout.GridTop() - kGlyphHeight - 5;
  for (unsigned h = 0; h < std::max(picture.heads, 1u); ++h)
    canvas.Text(layout.BlockLeft(h) + kLabelWidth, sidesTop, SideName(h), 1, kInk);
  for (unsigned c = 0; c < picture.cylinders; ++c) {
    if (!Labelled(c, layout.RowHeight())) continue;
    // Only the row's top is used; the number goes to the left edge of every side's block.
    const Rect row = layout.CellRect(c, 0, 0);
    for (unsigned h = 0; h < std::max(picture.heads, 1u); ++h)
      canvas.Text(layout.BlockLeft(h), row.y, std::to_string(c), 1, kFaint);
  }
  // Tracks may come in any order, as each names its own place. A place without a cell keeps the
  // background.
  for (const Track& t : picture.tracks)
    for (std::size_t i = 0; i < t.cells.size(); ++i)
      canvas.Fill(layout.CellRect(t.cylinder, t.head, i), StateColour(t.cells[i].state));
  int y = layout.LegendTop();
  const auto counts = picture.Counts();
  for (const CellState s : picture.legend) {
    // A state no sector is in gets an empty box: a colour in the picture
    // always means a sector.
    if (counts[static_cast<std::size_t>(s)]) {
      canvas.Fill({kMargin, y, kSwatch, kSwatch}, StateColour(s));
    } else {
      // A full box with a smaller one over it leaves a frame one pixel wide.
      canvas.Fill({kMargin, y, kSwatch, kSwatch}, kFaint);
      canvas.Fill({kMargin + 1, y + 1, kSwatch - 2, kSwatch - 2}, kBackground);
    }
    canvas.Text(kMargin + kSwatch + 6, y + 2, LegendText(picture, s), 1, kInk);
    y += kLegendLine;
  }
  return canvas.Take();
}

std::string PictureSvg(const DiskPicture& picture) {
  const PictureLayout layout(picture);
  const std::string w = std::to_string(layout.Width()), h = std::to_string(layout.Height());
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" +
                    h + "\" viewBox=\"0 0 " + w + " " + h +
                    "\" font-family=\"DejaVu Sans Mono, monospace\">\n";
  svg += "<title>" + Xml(picture.title + " - " + picture.source) + "</title>\n";
  svg += SvgRect({0, 0, layout.Width(), layout.Height()}, kBackground) + "/>\n";
  // The title's top is at 16 in the raster; its baseline here is at 30.
  svg += SvgText(kMargin, kMargin + 14, picture.title, 16, kInk, "bold");
  svg += SvgText(kMargin, kMargin + kGlyphHeight * kTitleScale + 8 + 8, picture.source, 10, kFaint);
  for (unsigned head = 0; head < std::max(picture.heads, 1u); ++head)
    svg += SvgText(layout.BlockLeft(head) + kLabelWidth, layout.GridTop() - 4, SideName(head), 10,
                   kInk);
  for (unsigned c = 0; c < picture.cylinders; ++c) {
    if (!Labelled(c, layout.RowHeight())) continue;
    // Its height keeps the number in its row: rows of 14 put the baseline 8 below the top, rows of
    // 7 only 6.
    const Rect row = layout.CellRect(c, 0, 0);
    for (unsigned head = 0; head < std::max(picture.heads, 1u); ++head)
      svg += SvgText(layout.BlockLeft(head), row.y + std::min(row.height, 8), std::to_string(c), 8,
                     kFaint);
  }
  for (const Track& t : picture.tracks)
    for (std::size_t i = 0; i < t.cells.size(); ++i) {
      const Cell& cell = t.cells[i];
      // A source that does not know the sector's number knows its place.
      const std::string sector = cell.sector >= 0
                                     ? "sector " + std::to_string(cell.sector)
                                     : "sector " + std::to_string(i + 1) + " in the driver's order";
      // Builds a hover text such as "cylinder 5 head 1 sector 3: read after retries (4 reads)".
      // Zero reads means the count is not known, so the bracket is left out.
      const std::string tip = "cylinder " + std::to_string(t.cylinder) + " head " +
                              std::to_string(t.head) + " " + sector + ": " + StateName(cell.state) +
                              (cell.reads ? " (" + std::to_string(cell.reads) +
                                                (cell.reads == 1 ? " read)" : " reads)")
                                          : std::string());
      // data-index counts from 0 where the hover text counts from 1, and data-sector is -1 for a
      // sector whose number is not known.
      svg += SvgRect(layout.CellRect(t.cylinder, t.head, i), StateColour(cell.state)) +
             " data-cylinder=\"" + std::to_string(t.cylinder) + "\" data-head=\"" +
             std::to_string(t.head) + "\" data-index=\"" + std::to_string(i) +
             "\" data-sector=\"" + std::to_string(cell.sector) + "\"><title>" + Xml(tip) +
             "</title></rect>\n";
    }
  int y = layout.LegendTop();
  const auto counts = picture.Counts();
  for (const CellState s : picture.legend) {
    // The raster's rule for states without a sector, with a stroke as the frame.
    if (counts[static_cast<std::size_t>(s)])
      svg += SvgRect({kMargin, y, kSwatch, kSwatch}, StateColour(s)) + "/>\n";
    else
      svg += SvgRect({kMargin, y, kSwatch, kSwatch}, kBackground) + " stroke=\"" + Hex(kFaint) +
             "\"/>\n";
    svg += SvgText(kMargin + kSwatch + 6, y + 9, LegendText(picture, s), 10, kInk);
    y += kLegendLine;
  }
  return svg + "</svg>\n";
}

}  // namespace sx::picture
