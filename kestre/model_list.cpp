/*
 * Shows a virtual report list whose content comes from callbacks. The constructor stores the
 * model, adds the columns and calls Reload, which tells wxWidgets the row count; wxWidgets then
 * calls back for the text and check mark of rows it paints.
 */
#include "kestre/model_list.h"

namespace sx::kestre {

wxString DiskText(const std::string& bytes) {
  wxString text;
  // The bytes 41 0A E9 give "A.é"; as a signed char E9 would be negative and count as a control
  // byte.
  for (unsigned char c : bytes) text += c < 0x20 || c == 0x7F ? wxUniChar('.') : wxUniChar(c);
  return text;
}

ModelList::ModelList(wxWindow* parent, wxWindowID id, std::span<const std::string_view> columns,
                     std::span<const int> widths, Model model)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_SINGLE_SEL | wxBORDER_SUNKEN),
      model_(std::move(model)) {
  for (std::size_t i = 0; i < columns.size(); ++i)
    AppendColumn(wxString::FromUTF8(columns[i].data(), columns[i].size()), wxLIST_FORMAT_LEFT,
                 i < widths.size() ? widths[i] : wxLIST_AUTOSIZE_USEHEADER);
  if (model_.checked) EnableCheckBoxes(true);
  Reload();
}

void ModelList::Reload() {
  SetItemCount(static_cast<long>(model_.rows()));
  Refresh();
}

wxString ModelList::OnGetItemText(long item, long column) const {
  // The row count is asked afresh, so a paint after the model shrank yields empty text instead of
  // an out-of-range row.
  if (item < 0 || column < 0 || static_cast<std::size_t>(item) >= model_.rows()) return {};
  return DiskText(model_.cell(static_cast<std::size_t>(item), static_cast<std::size_t>(column)));
}

bool ModelList::OnGetItemIsChecked(long item) const {
  return model_.checked && item >= 0 && static_cast<std::size_t>(item) < model_.rows() &&
         model_.checked(static_cast<std::size_t>(item));
}

}  // namespace sx::kestre
