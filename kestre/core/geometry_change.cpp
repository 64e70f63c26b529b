/*
 * Offers the other geometries of an image's capacity and, once the user agrees, has the file
 * rewritten to the chosen one. Prepare looks up the present geometry and builds the options; a
 * click then leads through the confirmation to Apply, which updates the caller's MenderFile after
 * a successful rewrite. That entry is held by pointer, so it must outlive the dialog object.
 */
#include "kestre/core/geometry_change.h"

#include <charconv>

#include "kestre/core/file_dialogs.h"
#include "kestre/core/mender_report.h"
#include "kestre/core/ti99_names.h"
#include "ti99/geometry.h"
#include "ti99/image_file.h"
#include "ti99/messages.h"

namespace sx::kestre {
namespace {

// Capacity in kB and the geometries it can take.
struct Alternatives {
  std::int64_t capacityKb;
  std::span<const int> geometries;
};
// Geometry numbers in the order offered. Prepare uses the row of each without a null check, so
// every number listed here must be one that GeometryNumber knows.
constexpr int k180[] = {7, 2, 3};
constexpr int k320[] = {14, 15};
constexpr int k360[] = {8, 9, 4, 5};
constexpr int k720[] = {6, 10, 11};
constexpr Alternatives kAlternatives[] = {{180, k180}, {320, k320}, {360, k360}, {720, k720}};

// Where the parts of a geometry row text lie.
constexpr std::size_t kCaptionChars = 34;
constexpr std::size_t kInfoAt = 15;
constexpr std::size_t kInfoChars = 17;
constexpr std::size_t kDensityLettersAt = 19;

// The number at the start of `text`; 0 when there is none.
std::uint8_t LeadingNumber(std::string_view text) {
  // Reading stops at the first character that is no digit, so a one-digit count in a two-character
  // column still reads correctly. Text without a leading digit leaves the 0 in place.
  unsigned value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return static_cast<std::uint8_t>(value);
}

std::uint8_t DensityOf(std::string_view letters) {
  if (letters == "SD") return 1;
  if (letters == "DD") return 2;
  if (letters == "HD") return 3;
  return 4;
}

}  // namespace

std::span<const int> AlternativesFor(std::int64_t capacityKb) {
  for (const Alternatives& a : kAlternatives)
    if (a.capacityKb == capacityKb) return a.geometries;
  return {};
}

// Offsets count from 0: a row starting "40/2/18" gives 40 tracks, 2 sides and 18 sectors. A row
// shorter than 19 characters makes substr throw.
HeaderGeometry WorkOutParms(std::string_view rowText) {
  HeaderGeometry g;
  g.tracks = LeadingNumber(rowText.substr(0, 2));
  g.sides = LeadingNumber(rowText.substr(3, 1));
  g.sectorsPerTrack = LeadingNumber(rowText.substr(5, 2));
  g.density = DensityOf(rowText.substr(kDensityLettersAt, 2));
  return g;
}

GeometryChange::GeometryChange(std::string folder, MenderFile& file, ui::Parent parent)
    : folder_(std::move(folder)), file_(&file), parent_(parent) {}

std::optional<GeometryChange> GeometryChange::Prepare(const std::string& folder, MenderFile& file,
                                                      ui::Parent parent) {
  const GeometryMatch own = LookUpGeometry(file.key);
  if (!own.found) {
    ShowPlain(kUnknownDiskType, parent);
    return std::nullopt;
  }
  const std::span<const int> alternatives = AlternativesFor(RoundedKilobytes(file.rightLength));
  if (alternatives.empty()) {
    ShowPlain(kNoChangePossible, parent);
    return std::nullopt;
  }
  GeometryChange change(folder, file, parent);
  for (int number : alternatives) {
    // Leaving out the present geometry shifts the places: for a 360 kB file of geometry 8, option
    // 0 is geometry 9. An option's index is therefore never used as a geometry number.
    if (number == own.number) continue;
    const std::string_view text = GeometryNumber(number)->text;
    change.options_.push_back({std::string(text.substr(0, kCaptionChars)), number});
  }
  return change;
}

const std::string& GeometryChange::FileName() const { return file_->name; }
const std::string& GeometryChange::Key() const { return file_->key; }
const std::string& GeometryChange::Label() const { return file_->label; }

void GeometryChange::OptionClicked(int index) {
  // Whichever comes first, Opened or one notification, clears the flag, so at most one click is
  // swallowed.
  if (opening_) {
    opening_ = false;
    return;
  }
  eXecDiskGeomChange(index);
}

void GeometryChange::eXecDiskGeomChange(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= options_.size()) return;
  const int number = options_[static_cast<std::size_t>(index)].geometry;
  ui::MessageBox ask;
  ask.caption = kAssignCaption;
  ask.text = std::string(kProceedQuestion) + kLineBreak +
             std::string(GeometryNumber(number)->text.substr(0, kCaptionChars));
  ask.buttons = ui::Buttons::YesNoCancel;
  ask.parent = parent_;
  // No and Cancel both return with the dialog still open, so another option can be tried.
  if (ui::Current().ShowMessage(ask) != ui::Answer::Yes) return;
  Apply(number);
  // Set after a failed rewrite too, which closes the dialog; Failed tells the two endings apart.
  done_ = true;
}

// The row shows the new geometry only once the file holds it.
void GeometryChange::Apply(int number) {
  const Geometry& g = *GeometryNumber(number);
  const MendOutcome outcome = RewriteGeometry(JoinPath(folder_, file_->name), file_->Listed(),
                                              WorkOutParms(g.text));
  if (!outcome.done) {
    // The return below leaves key and label at their old values, matching the unchanged file.
    failed_ = true;
    ui::MessageBox box;
    box.caption = kAssignCaption;
    box.text = "The Disk Geometry of " + file_->name + " was not changed." + kLineBreak +
               outcome.reason;
    box.icon = ui::Icon::Exclamation;
    box.parent = parent_;
    ui::Current().ShowMessage(box);
    return;
  }
  file_->key = std::string(RowKey(g));
  file_->label = std::string(g.text.substr(kInfoAt, kInfoChars));
}

}  // namespace sx::kestre
