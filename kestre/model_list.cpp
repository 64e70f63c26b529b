#include "kestre/model_list.h"

#include <algorithm>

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
  for (std::size_t i = 0; i < columns.size(); ++i) {
    widths_.push_back(i < widths.size() ? widths[i] : 60);
    AppendColumn(wxString::FromUTF8(columns[i].data(), columns[i].size()), wxLIST_FORMAT_LEFT,
                 widths_.back());
  }
  if (model_.checked) EnableCheckBoxes(true);
  designPoints_ = GetFont().GetFractionalPointSize();
  Reload();
}

void ModelList::Reload() {
  SetItemCount(static_cast<long>(model_.rows()));
  FitColumns();
  Refresh();
}

void ModelList::ScaleColumns(double scale) {
  scale_ = scale;
  FitColumns();
}

void ModelList::FitColumns() {
  // The cell's margins, and the check box before the first column's text.
  const int margin = FromDIP(12) + (model_.checked ? FromDIP(28) : 0);
  const long rows = std::min<long>(GetItemCount(), 500);
  // What the texts take in the design's font.
  const double font = GetFont().GetFractionalPointSize();
  const double toDesign = font > 0 && designPoints_ > 0 ? designPoints_ / font : 1.0;
  for (int c = 0; c < GetColumnCount(); ++c) {
    wxListItem head;
    head.SetMask(wxLIST_MASK_TEXT);
    GetColumn(c, head);
    int text = GetTextExtent(head.GetText()).x;
    for (long r = 0; r < rows; ++r) text = std::max(text, GetTextExtent(OnGetItemText(r, c)).x);
    const int own = text + (c == 0 ? margin : FromDIP(12));
    const double design = std::max<double>(widths_[static_cast<std::size_t>(c)],
                                           text * toDesign + (own - text));
    const int width = std::max(own, static_cast<int>(design * scale_ + 0.5));
    if (GetColumnWidth(c) != width) SetColumnWidth(c, width);
  }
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
