// Stand-ins for kestre's windows in the tests of the formatter and the
// transfers: they keep what the logic showed, in order, and let a test act
// at the n-th event processing as a user pressing Abort would.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestre/core/ti99_names.h"
#include "ti99/catalog.h"
#include "kestre/core/formatter.h"
#include "kestre/core/transfers.h"
#include "tests/kestre/rows.h"

namespace sx::kestre::test {

// Keeps each text once when it repeats on consecutive refreshes.
inline void KeepChange(std::vector<std::string>& seen, const std::string& text) {
  if (seen.empty() || seen.back() != text) seen.push_back(text);
}

class FormatterWindowStub final : public FormatterView {
 public:
  void Watch(const Formatter& formatter) { formatter_ = &formatter; }
  void ShowWindow() override { ++shown; }
  void Refresh() override {
    if (formatter_) KeepChange(currentTracks, formatter_->Display().currentTrack);
  }
  void BringForward() override {}
  void ProcessEvents() override {
    ++events;
    if (atEvent) atEvent(events);
  }

  int shown = 0;
  int events = 0;
  std::vector<std::string> currentTracks;
  std::function<void(int)> atEvent;

 private:
  const Formatter* formatter_ = nullptr;
};

// The main window: its lists, progress area, hex box and the formatter
// window it makes on first use.
class MainWindowStub final : public TransferView {
 public:
  explicit MainWindowStub(DriveLayer& layer) : layer_(layer) {}

  ProgressArea& Progress() override { return progress; }
  void ProgressChanged() override { KeepChange(statuses, progress.status); }
  void BringCatalogToFront() override { catalogOnTop = true; }
  void ProcessEvents() override {
    ++events;
    if (atEvent) atEvent(events);
  }
  void BringForward() override {}
  void ShowImagePath(const std::string& path) override { imagePath = path; }
  void ShowHexDump(const Sector& sector) override { hexDump = sector; }
  void ClearHexDump() override { hexDump.reset(); }
  Formatter& ShowFormatter() override {
    ++formatterShown;
    if (formatterWindowOf) return formatterWindowOf();
    if (!formatter) {
      formatter = std::make_unique<Formatter>(layer_, selectedDrive, formatterWindow);
      formatterWindow.Watch(*formatter);
    }
    return *formatter;
  }

  ProgressArea progress;
  bool catalogOnTop = false;
  std::string selectedDrive = "A:";
  std::string imagePath;
  std::optional<Sector> hexDump;
  int events = 0;
  int formatterShown = 0;
  std::vector<std::string> statuses;
  std::function<void(int)> atEvent;
  // A real formatter window's, when the test has one; else a stand-in made
  // on first use.
  std::function<Formatter&()> formatterWindowOf;
  FormatterWindowStub formatterWindow;
  std::unique_ptr<Formatter> formatter;

 private:
  DriveLayer& layer_;
};

}  // namespace sx::kestre::test
