// A report list that shows rows it does not keep: it asks its model for
// the row count, each cell's text and each row's check mark when it paints.
// Its columns grow with the window as its font does, and each is at least
// as wide as its heading and its cells, so that no text is cut.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <wx/listctrl.h>

namespace sx::kestre {

class ModelList : public wxListCtrl {
 public:
  struct Model {
    std::function<std::size_t()> rows;
    std::function<std::string(std::size_t row, std::size_t column)> cell;
    std::function<bool(std::size_t row)> checked;  // none: no check boxes
  };

  ModelList(wxWindow* parent, wxWindowID id, std::span<const std::string_view> columns,
            std::span<const int> widths, Model model);

  // The model changed: rows are counted again and repainted.
  void Reload();
  // The columns' design widths times `scale` (the font's), widened to
  // their texts.
  void ScaleColumns(double scale);
  // What the list shows in a cell.
  wxString Cell(long row, long column) const { return OnGetItemText(row, column); }

 protected:
  wxString OnGetItemText(long item, long column) const override;
  bool OnGetItemIsChecked(long item) const override;

 private:
  void FitColumns();

  Model model_;
  std::vector<int> widths_;
  double scale_ = 1.0;
  double designPoints_ = 0;
};

// A disk's bytes as the lists show them: control bytes as dots, the others
// as Latin-1.
wxString DiskText(const std::string& bytes);

}  // namespace sx::kestre
