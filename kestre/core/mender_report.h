// The image mender's report of the chosen image files, without a window:
// its rows, the ticks and the selection, and fixing the length or changing
// the geometry of the ticked files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kestre/core/file_dialogs.h"
#include "kestre/core/geometry_change.h"
#include "kestre/core/ti99_names.h"
#include "ti99/image_file.h"
#include "ui/ui.h"

namespace sx::kestre {

inline constexpr char kResized[] = "Ticked files have been resized to the right length.";
inline constexpr char kLeftAlone[] = "These files were left as they were:";

// One row of the report: a chosen file as its analysis found it.
struct MenderFile {
  std::string index;  // "1", "2", ...
  std::string name;   // in the report's folder
  std::string key;    // "40/2/9x256", or kNotV9T9Key
  std::string label;  // "(DS/SD 40T) 180kB"
  std::int64_t rightLength = 0;  // what the header asks for
  std::int64_t actualLength = 0;
  std::string sizeStatus;  // kSizeExact, kSizeOver or kSizeUnder

  ListedImage Listed() const { return {actualLength, rightLength, key}; }
};

// The report's columns, in order, and their widths in twips.
enum class Column { Tick, Index, Filename, DiskGeometry, TiInfo, RightLength, ActualLength, RightSize };
struct ColumnHeading {
  Column column;
  const char* text;
  int widthTwips;
};
std::span<const ColumnHeading> ReportColumns();

class MenderReport {
 public:
  // Shows the change-geometry dialog for one file and returns when it closes.
  using GeometryDialog = std::function<void(GeometryChange&)>;

  // The images chosen and analysed by the main window's file dialog, one
  // row each; every row starts ticked. Messages go to `parent`.
  explicit MenderReport(const ImageSelection& chosen, ui::Parent parent = {});

  std::size_t Rows() const { return rows_.size(); }
  const MenderFile& File(std::size_t row) const { return rows_[row].file; }
  // The text of a cell; the Tick column has none.
  std::string Cell(std::size_t row, Column column) const;
  bool Ticked(std::size_t row) const { return rows_[row].ticked; }
  bool Selected(std::size_t row) const { return rows_[row].selected; }
  const std::string& Folder() const { return folder_; }
  std::string TotalFiles() const;
  // The file lengths added up, in bytes.
  std::string TotalSize() const;

  // Ticks.
  void TickAll(bool tick);
  void TickSelected(bool tick);
  // A heading clicked: the Tick heading sets every row to the opposite of
  // the first row's tick; the others do nothing.
  void HeadingClicked(Column column);
  // A row's check box clicked: the row takes the tick and becomes the only
  // selected row.
  void CheckBoxClicked(std::size_t row, bool tick);

  // Selection, as the user makes it in the list.
  void Select(std::size_t row, bool selected) { rows_[row].selected = selected; }
  void SelectOnly(std::size_t row);

  // A right click over `row` (nothing: below the rows, taken as the first
  // row). True when the pop-up menu is to be shown; the row is then the
  // current row and the only selected one.
  bool RightClick(std::optional<std::size_t> row);
  std::size_t CurrentRow() const { return current_; }

  // Cuts or extends each ticked image to its right length, then says what
  // became of them.
  void FixLength();
  // The dialog for each ticked image in row order, each unticked after.
  void ChangeTickedGeometry(const GeometryDialog& dialog);
  // The dialog for the current row, ticked or not.
  void ChangeCurrentGeometry(const GeometryDialog& dialog);
  // Prepares and shows the dialog for `row`. False when its file could not
  // take the change and was left as it was.
  bool ChngeDGeom(std::size_t row, const GeometryDialog& dialog);

 private:
  struct Row {
    MenderFile file;
    bool ticked = true;
    bool selected = false;
  };
  // Rows both operations work on: a V9T9 image, ticked.
  bool Eligible(const Row& row) const;
  void ReportLeftAlone(bool resized, const std::vector<std::string>& failures) const;

  std::string folder_;
  std::vector<Row> rows_;
  ui::Parent parent_;
  std::size_t current_ = 0;
};

}  // namespace sx::kestre
