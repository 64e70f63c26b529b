// A tour of the image mender for docs/screenshots: its report over a few
// image files and the geometry dialog of one of them, pictured under Xvfb.
// Run by scripts/screenshots.sh:
//   kestre_mender_tour OUTPUT_FOLDER
#include "kestre/mender_window.h"

#include <cstdio>
#include <filesystem>

#include "kestre/core/ti99_names.h"
#include "ti99/bad_sectors.h"
#include "tests/kestre/mender/dialog_player.h"
#include "tests/kestre/chosen_images.h"
#include "tests/kestre/ti_disk.h"
#include "tests/support/files.h"
#include "tests/support/screenshot.h"
#include "ui/wx/wx_ui.h"

#include <wx/app.h>
#include <wx/init.h>

namespace {

using sx::kestre::frmListFiles;

class TourApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

int g_failures = 0;

void Shoot(wxWindow& window, const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name + ".png";
  if (!sx::support::ShootWindow(window, path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    ++g_failures;
    return;
  }
  std::printf("%s\n", path.c_str());
}

// A folder of images as a user might pick them: one read with bad sectors,
// one whole, one cut short, and a file that is no image.
std::vector<std::string> MakeImages(const std::filesystem::path& folder) {
  using sx::kestre::test::StampedDisk;
  std::filesystem::create_directories(folder);
  std::vector<std::uint8_t> games = StampedDisk(40, 2, 9, 1);
  games.resize(games.size() + sx::kestre::kBadSectorRecordBytes, 0);
  sx::support::WriteFileBytes(folder / "GAMES.DSK", games);
  sx::support::WriteFileBytes(folder / "TOOLS.DSK", StampedDisk(40, 2, 18, 2));
  std::vector<std::uint8_t> basic = StampedDisk(80, 2, 18, 2);
  basic.resize(basic.size() - 9 * 256);
  sx::support::WriteFileBytes(folder / "BASIC.IMG", basic);
  sx::support::WriteFileBytes(folder / "README.TXT", std::string("Disks of the club, 1984.\n"));
  return {"GAMES.DSK", "TOOLS.DSK", "BASIC.IMG", "README.TXT"};
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TourApp);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kestre_mender_tour OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string out = std::filesystem::absolute(argv[1]).string();
  sx::support::TempDir home;
  sx::support::UseTourHome(home.Path());
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  {
    sx::ui::WxUi ui;
    sx::ui::SetCurrent(&ui);
    const std::string folder = "TI disks";
    auto* main = new wxFrame(nullptr, wxID_ANY, "Kestre Win");
    main->Show();
    frmListFiles* report =
        sx::kestre::OpenImageMender(main, sx::kestre::test::Chosen(folder, MakeImages(folder)));

    sx::kestre::test::DialogPlayer player;
    player.Add([&](sx::kestre::frmChangeGeometry& d) { Shoot(d, out, "kestre-mender-geometry"); });
    sx::kestre::test::WaitUntil([] { return false; }, 500);
    Shoot(*report, out, "kestre-mender-report");
    // The pop-up menu's "Change Disk Geometry" on the 360 kB image.
    report->Report().RightClick(1);
    wxCommandEvent change(wxEVT_MENU, frmListFiles::mnuChgDskGeo);
    report->ProcessWindowEvent(change);
    if (player.ScriptsLeft() != 0) {
      std::fprintf(stderr, "the geometry dialog did not open\n");
      ++g_failures;
    }
    report->Close();
    main->Destroy();
    wxTheApp->ProcessIdle();
    sx::ui::SetCurrent(nullptr);
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return g_failures == 0 ? 0 : 1;
}
