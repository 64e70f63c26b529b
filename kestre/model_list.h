// A report list that shows rows it does not keep: it asks its model for
// the row count, each cell's text and each row's check mark when it paints.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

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
  // What the list shows in a cell.
  wxString Cell(long row, long column) const { return OnGetItemText(row, column); }

 protected:
  wxString OnGetItemText(long item, long column) const override;
  bool OnGetItemIsChecked(long item) const override;

 private:
  Model model_;
};

// A disk's bytes as the lists show them: control bytes as dots, the others
// as Latin-1.
wxString DiskText(const std::string& bytes);

}  // namespace sx::kestre
