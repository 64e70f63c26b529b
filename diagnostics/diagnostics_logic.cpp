/*
 * Holds the rules of the diagnostics page apart from its window. DriverActions binds each function
 * that has an implementation to its report, and DiagnosticsLogic stores the choice and dispatches
 * to those actions when the user goes forward. The chosen index serves as the stored setting, the
 * position in the table of texts and the case in Run, so these three must keep the same order.
 */
#include "diagnostics/diagnostics_logic.h"

#include <utility>

#include "diagnostics/deduction.h"
#include "diagnostics/disk_map.h"
#include "diagnostics/drive_reports.h"

namespace sx::diagnostics {
namespace {

// The position is the DiagnosticFunction value: entry 3 is "Test disk" and kTestDisk is 3. Moving
// an entry would show one function's text and run another.
constexpr DiagnosticChoice kChoices[kDiagnosticCount] = {
    {"Test installation",
     "Test the installation of the Sectorix driver.\n"
     "Look for 'Extended formats supported' in the Summary."},
    {"Test densities",
     "Test the hardware supports the various disk densities.\n"
     "You will need reliable disks of the correct densities."},
    {"Test BIOS drive types",
     "Get the types of floppy drives as reported by Windows.\n"
     "To change these, change your BIOS settings."},
    {"Test disk",
     "Try to work out the format of a floppy disk.\n"
     "This should be sent to the author to add format support."},
    {"Get disk map",
     "Scan the disk map to a file.\n"
     "Note that this can take some time (i.e. 18 mins)."},
    {"Dump disk", "Record the format and data of a disk to a file."},
};

// Calling an empty std::function throws, so an action that was not supplied simply does nothing.
void Call(const std::function<void()>& f) {
  if (f) f();
}

}  // namespace

std::span<const DiagnosticChoice> DiagnosticChoices() { return kChoices; }

DiagnosticActions DriverActions(std::function<void()> notAvailable, DiagnosticsCaller caller) {
  DiagnosticActions a;
  const std::uint32_t tag = caller.clientTag;
  a.driveSummary = [tag] { DriveSummary(tag); };
  a.biosDriveTypes = [] { BiosDriveTypesReport(); };
  a.testDisk = [tag](const DiagnosticTarget& t) { TestDisk(t.devicePath, tag, t.slowStepRate); };
  // The program line is captured by value, because the actions live on after `caller` is gone.
  a.diskMap = [line = caller.programLine](const DiagnosticTarget& t, std::string& mapFile) {
    DiskMapOptions options;
    options.programLine = line;
    options.devicePath = t.devicePath;
    options.driveName = t.driveName;
    options.slowStepRate = t.slowStepRate;
    options.parent = t.parent;
    GetDiskMap(options, mapFile);
  };
  a.notAvailable = std::move(notAvailable);
  return a;
}

DiagnosticsLogic::DiagnosticsLogic(std::int32_t& storedFunction, DiagnosticActions actions)
    : stored_(storedFunction), actions_(std::move(actions)), mapFile_(kMapFileDefault) {}

std::optional<int> DiagnosticsLogic::ShownChoice() const {
  if (stored_ < 0) return std::nullopt;
  // Stored 4 gives 4, 7 gives 0 and -1 gives nothing; the setting itself is not corrected here.
  return stored_ >= kDiagnosticCount ? 0 : stored_;
}

std::string DiagnosticsLogic::DescriptionOf(int choice) {
  if (choice < 0 || choice >= kDiagnosticCount) return {};
  return kChoices[choice].description;
}

bool DiagnosticsLogic::Leaving(bool forward, int choice, const DiagnosticTarget& target) {
  // Stored before the run, so the choice is kept whatever the diagnostic does.
  stored_ = choice;
  if (!forward) return true;
  Run(choice, target);
  return false;
}

void DiagnosticsLogic::Run(int choice, const DiagnosticTarget& target) {
  switch (choice) {
    case kTestInstallation: Call(actions_.driveSummary); break;
    case kTestBiosDriveTypes: Call(actions_.biosDriveTypes); break;
    case kTestDisk:
      if (actions_.testDisk) actions_.testDisk(target);
      break;
    case kGetDiskMap:
      // mapFile_ goes by reference, so GetDiskMap can put the newly chosen name there for the next
      // run.
      if (actions_.diskMap) actions_.diskMap(target, mapFile_);
      break;
    case kTestDensities:
    case kDumpDisk: Call(actions_.notAvailable); break;
    default: break;
  }
}

}  // namespace sx::diagnostics
