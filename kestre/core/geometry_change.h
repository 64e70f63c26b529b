// Changing an image's geometry to another of the same capacity: which
// geometries a capacity allows, the header fields of a geometry row, and the
// rules of the dialog that changes one file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kestre/core/image_mending.h"
#include "ui/ui.h"

namespace sx::kestre {

struct MenderFile;

inline constexpr char kUnknownDiskType[] = "Unknown Disk Type";
inline constexpr char kNoChangePossible[] =
    "Sorry, no Disk Geometry Change is possible with this type of disk.";
inline constexpr char kAssignCaption[] = "Assign a new Disk Geometry";
inline constexpr char kProceedQuestion[] = "Proceed with the selected change?";

// The geometry numbers a capacity in kB can take, in the order offered;
// empty for a capacity that has no alternatives.
std::span<const int> AlternativesFor(std::int64_t capacityKb);
// The most alternatives a file can be offered: a header whose sector count
// does not match its geometry makes all four of 360 kB eligible.
inline constexpr std::size_t kOptionPlaces = 4;

// The header fields a geometry row text stands for, read from its columns:
// tracks at 1-2, sides at 4, sectors per track at 6-7 (a leading number),
// density from the letters at 20-21.
HeaderGeometry WorkOutParms(std::string_view rowText);

// One file in the change-geometry dialog. Made by Prepare; the window shows
// the texts and options and hands the user's clicks back.
class GeometryChange {
 public:
  struct Option {
    std::string caption;  // the first 34 characters of the geometry's row
    int geometry;         // its number
  };

  // The dialog for `file` in `folder`; nothing, after telling the user why,
  // when its key is unknown or its capacity has no alternatives.
  static std::optional<GeometryChange> Prepare(const std::string& folder, MenderFile& file,
                                               ui::Parent parent);

  const std::string& FileName() const;
  const std::string& Key() const;
  const std::string& Label() const;
  const std::vector<Option>& Options() const { return options_; }

  // The window tells the dialog is up: notifications from now on are the
  // user's.
  void Opened() { opening_ = false; }
  // An option button clicked: the one notification the platform raises as
  // the dialog opens is passed over.
  void OptionClicked(int index);
  // Confirms and applies the option at `index` (below 0: none selected).
  void eXecDiskGeomChange(int index);

  // The dialog is to close: after a change, or a file that could not take it.
  bool Done() const { return done_; }
  // The file could not be changed and was left as it was.
  bool Failed() const { return failed_; }

 private:
  GeometryChange(std::string folder, MenderFile& file, ui::Parent parent);
  void Apply(int geometry);

  std::string folder_;
  MenderFile* file_;
  ui::Parent parent_;
  std::vector<Option> options_;
  bool opening_ = true;
  bool done_ = false;
  bool failed_ = false;
};

}  // namespace sx::kestre
