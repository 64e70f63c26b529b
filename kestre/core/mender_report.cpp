#include "kestre/core/mender_report.h"

#include <charconv>

#include "kestre/core/image_mending.h"
#include "kestre/core/ti99_names.h"
#include "ti99/messages.h"

namespace sx::kestre {
namespace {

constexpr ColumnHeading kColumns[] = {
    {Column::Tick, "Tick", 400},
    {Column::Index, "Index", 600},
    {Column::Filename, "Filename", 2800},
    {Column::DiskGeometry, "Disk Geometry", 1400},
    {Column::TiInfo, "TI Info", 1800},
    {Column::RightLength, "Right Length", 1200},
    {Column::ActualLength, "Actual Length", 1200},
    {Column::RightSize, "Right Size", 1600},
};

// Files that are not V9T9 images show this prefix and are never touched.
bool IsImage(const MenderFile& file) { return file.key.rfind("--", 0) != 0; }

// The decimal text of a byte count; 0 when there is none.
std::int64_t Bytes(const std::string& text) {
  // from_chars leaves the value alone when it finds no number or one too large, so the zero set
  // here is the answer then. It stops at the first character that is not a digit: "92160" gives
  // 92160, but "92,160" would give 92.
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The values are matched to MenderFile's fields by position. The two lengths have the same type,
// so swapping them would compile and make FixLength ask for the wrong length.
MenderFile RowOf(const ChosenImageInfo& f) {
  return {f.index,  f.fileName, f.key, f.label, Bytes(f.expectedBytes), Bytes(f.fileLength),
          f.sizeStatus};
}

}  // namespace

std::span<const ColumnHeading> ReportColumns() { return kColumns; }

MenderReport::MenderReport(const ImageSelection& chosen, ui::Parent parent)
    : folder_(chosen.folder), parent_(parent) {
  for (const ChosenImageInfo& file : chosen.files) rows_.push_back({RowOf(file)});
}

// The row is not checked against the row count; callers must pass one below Rows().
std::string MenderReport::Cell(std::size_t row, Column column) const {
  const MenderFile& f = rows_[row].file;
  switch (column) {
    case Column::Tick: return {};
    case Column::Index: return f.index;
    case Column::Filename: return f.name;
    case Column::DiskGeometry: return f.key;
    case Column::TiInfo: return f.label;
    case Column::RightLength: return std::to_string(f.rightLength);
    case Column::ActualLength: return std::to_string(f.actualLength);
    case Column::RightSize: return f.sizeStatus;
  }
  return {};
}

std::string MenderReport::TotalFiles() const { return std::to_string(rows_.size()); }

std::string MenderReport::TotalSize() const {
  std::int64_t total = 0;
  // Rows that are not images count too, and the total follows FixLength, which updates the actual
  // lengths.
  for (const Row& row : rows_) total += row.file.actualLength;
  return std::to_string(total);
}

void MenderReport::TickAll(bool tick) {
  for (Row& row : rows_) row.ticked = tick;
}

void MenderReport::TickSelected(bool tick) {
  for (Row& row : rows_)
    if (row.selected) row.ticked = tick;
}

void MenderReport::HeadingClicked(Column column) {
  if (column != Column::Tick || rows_.empty()) return;
  // With ticks on, off, on, the first row decides and all three go off; the next click sets all
  // three on.
  TickAll(!rows_.front().ticked);
}

void MenderReport::CheckBoxClicked(std::size_t row, bool tick) {
  rows_[row].ticked = tick;
  SelectOnly(row);
}

void MenderReport::SelectOnly(std::size_t row) {
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i].selected = i == row;
}

bool MenderReport::RightClick(std::optional<std::size_t> row) {
  if (rows_.empty()) return false;
  // The current row moves before the image test, so a click that gets no menu still changes it but
  // leaves the selection alone.
  current_ = row.value_or(0);
  if (!IsImage(rows_[current_].file)) return false;
  SelectOnly(current_);
  return true;
}

bool MenderReport::Eligible(const Row& row) const { return row.ticked && IsImage(row.file); }

void MenderReport::FixLength() {
  bool resized = false;
  std::vector<std::string> failures;
  for (Row& row : rows_) {
    if (!Eligible(row)) continue;
    MenderFile& f = row.file;
    const MendOutcome outcome = SetFileLength(JoinPath(folder_, f.name), f.Listed());
    if (!outcome.done) {
      failures.push_back(f.name + ": " + outcome.reason);
      continue;
    }
    f.actualLength = f.rightLength;
    f.sizeStatus = kSizeExact;
    row.ticked = false;
    resized = true;
  }
  if (resized && failures.empty()) ShowPlain(kResized, parent_);
  if (!failures.empty()) ReportLeftAlone(resized, failures);
}

// One message for the whole run: what was resized, and each file left alone
// with its reason.
void MenderReport::ReportLeftAlone(bool resized, const std::vector<std::string>& failures) const {
  std::string text;
  if (resized) text = std::string(kResized) + kLineBreak + kLineBreak;
  text += kLeftAlone;
  for (const std::string& failure : failures) text += kLineBreak + failure;
  ui::MessageBox box;
  box.caption = kProgramTitle;
  box.text = text;
  box.icon = ui::Icon::Exclamation;
  box.parent = parent_;
  ui::Current().ShowMessage(box);
}

void MenderReport::ChangeTickedGeometry(const GeometryDialog& dialog) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!Eligible(rows_[i])) continue;
    // Keeps CurrentRow on the file whose dialog is open.
    current_ = i;
    // A file that could not take the change keeps its tick, as after a
    // failed resize.
    if (ChngeDGeom(i, dialog)) rows_[i].ticked = false;
  }
}

void MenderReport::ChangeCurrentGeometry(const GeometryDialog& dialog) {
  // The current row starts at 0, which is out of range in an empty report. The row's tick is
  // neither asked for nor changed here.
  if (current_ < rows_.size()) ChngeDGeom(current_, dialog);
}

bool MenderReport::ChngeDGeom(std::size_t row, const GeometryDialog& dialog) {
  std::optional<GeometryChange> change = GeometryChange::Prepare(folder_, rows_[row].file, parent_);
  // Nothing to show counts as true, so ChangeTickedGeometry unticks such a row as well.
  if (!change) return true;
  // The dialog gets a reference to a local object: it must finish before it returns and keep no
  // hold on it. Only then does Failed tell the outcome.
  dialog(*change);
  return !change->Failed();
}

}  // namespace sx::kestre
