// The rules of the diagnostics page, the wizard's last page for the
// Diagnostics function: six functions, the description of the one selected,
// and the forward button running it while the wizard stays on the page. The
// window (wizard/diagnostics_page.h) is a thin shell over this.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

// The system headers first, so that their macros (MessageBox on Windows)
// read alike in every header that follows.
#include "platform/win32_types.h"
#include "platform/device_path.h"
#include "ui/ui.h"

namespace sx::diagnostics {

struct DiagnosticChoice {
  const char* label;
  const char* description;
};
// In the order of the choice box; the index is what the setting stores.
std::span<const DiagnosticChoice> DiagnosticChoices();
inline constexpr int kDiagnosticCount = 6;

enum DiagnosticFunction {
  kTestInstallation = 0,
  kTestDensities = 1,
  kTestBiosDriveTypes = 2,
  kTestDisk = 3,
  kGetDiskMap = 4,
  kDumpDisk = 5,
};

// The control identifier of the choice box.
inline constexpr int kDiagnosticChoiceId = 113;
inline constexpr const char* kDiagnosticQuestion = "Please choose a diagnostic function:\n";
// Sizes the page when built; replaced before the page is seen.
inline constexpr const char* kDiagnosticInitialDescription =
    "Test the installation of the Sectorix driver.\nLook for 'Extended formats supported'.";

// The drive and window a diagnostic runs for, as they are when it runs.
struct DiagnosticTarget {
  std::string driveName = "A:";
  std::string devicePath = platform::DevicePath('A');
  bool slowStepRate = false;
  // The page: the parent of the disk map's dialogs.
  ui::Parent parent;
};

// What each function does. Test densities and Dump disk have no
// implementation and show the not-available notice.
struct DiagnosticActions {
  std::function<void()> driveSummary;
  std::function<void()> biosDriveTypes;
  std::function<void(const DiagnosticTarget&)> testDisk;
  std::function<void(const DiagnosticTarget&, std::string& mapFile)> diskMap;
  std::function<void()> notAvailable;
};

// The program the diagnostics run for: the tag by which it names itself when
// it begins extended access, and the line its map files begin with.
struct DiagnosticsCaller {
  std::uint32_t clientTag = 0;
  std::string programLine;
};

// The reports, the format deduction and the disk map through the driver;
// `notAvailable` is the program's shared notice.
DiagnosticActions DriverActions(std::function<void()> notAvailable, DiagnosticsCaller caller);

class DiagnosticsLogic {
 public:
  // `storedFunction` is the diagnostic function setting; it outlives this.
  DiagnosticsLogic(std::int32_t& storedFunction, DiagnosticActions actions);

  // Page shown: the entry to select; nothing (a negative stored value) leaves
  // the box as it is. A value of 6 or more selects entry 0.
  std::optional<int> ShownChoice() const;
  // The two lines under the box; empty for an index outside the six.
  static std::string DescriptionOf(int choice);

  // Page left with the box at `choice`; false vetoes the change. The choice
  // is stored either way; forward runs it, and the wizard neither advances
  // nor finishes.
  bool Leaving(bool forward, int choice, const DiagnosticTarget& target);
  // Runs the function at `choice`; nothing outside the six.
  void Run(int choice, const DiagnosticTarget& target);

  // The file the next Get disk map offers: "Disk.sxm" for a new page, then
  // the last file confirmed. Not a setting: lost with the wizard.
  const std::string& MapFileName() const { return mapFile_; }

 private:
  std::int32_t& stored_;
  DiagnosticActions actions_;
  std::string mapFile_;
};

}  // namespace sx::diagnostics
