// frmChangeGeometry: the dialog that offers one image file the other
// geometries of its capacity, thin over GeometryChange.
#pragma once

#include <array>

#include "kestre/core/geometry_change.h"

#include <wx/dialog.h>

class wxRadioButton;
class wxSizer;
class wxStaticText;

namespace sx::kestre {

inline constexpr char kChangeGeometryCaption[] = "Kestre_Image_Mender - Actually Change Disk Geom.";
inline constexpr char kChangeGeometryIntro[] =
    "Some TI Disk Image Files can have more than just one Disk Geometry, yet maintaining the same "
    "disk size. For instance, a 180 KB disk can be either DS/SD or SS/DD (Single Side/Double "
    "Density or Double Side/Single Density). This simple utility will allow you to easily change "
    "the Disk Geometry of a TI Disk Image file.";

class frmChangeGeometry : public wxDialog {
 public:
  frmChangeGeometry(wxWindow* parent, GeometryChange& change);

  // The option buttons, hidden unless they carry an option.
  wxRadioButton* Option(std::size_t index) const { return options_[index]; }
  // Index of the selected visible option button; -1 when none.
  int SelectedOptionIndex() const;

 private:
  void Build();
  wxSizer* BuildTop(wxWindow* parent);
  wxSizer* BuildLower(wxWindow* parent);
  void OnShow(wxShowEvent& event);
  void FitToOptions();
  void OnOption(std::size_t index);
  void OnExecute();
  // Closes the dialog once the change is done.
  void CloseWhenDone();

  GeometryChange& change_;
  std::array<wxRadioButton*, kOptionPlaces> options_{};
  bool opened_ = false;
};

}  // namespace sx::kestre
