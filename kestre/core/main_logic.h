// kestre's main window as logic, without a toolkit: the drive choice, the
// path box, the three catalog lists, the hex box, the progress area and the
// splash screen; what the toolbar, the menus and the command line start.
// The window (kestre/form1.h) shows this state and hands the user's clicks
// back. Read, Write, Format and Geometry live elsewhere: the program
// installs them as MainActions, and until then they do nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kestre/core/command_line.h"
#include "kestre/core/file_dialogs.h"
#include "kestre/core/settings.h"
#include "kestre/core/ti99_names.h"
#include "kestre/core/transfers.h"
#include "ti99/disk_catalog.h"
#include "ti99/disk_files.h"
#include "ti99/drive_layer.h"
#include "ui/ui.h"

namespace sx::kestre {

enum class MainCommand {
  Format, Read, Write, Catalog, Geometry, Help, SplashScreen, Exit, Options, About,
  // The TI menu: an image listed as a floppy is, and the work on the files
  // of what is listed.
  OpenImage, GetFile, PutFile, DeleteFile, ProtectFile, ViewFile, CheckDisk, NewImage,
  RenameFile, RenameDisk
};

struct ToolbarButton {
  const char* caption;
  const char* key;
  const char* toolTip;
  MainCommand command;
};
inline constexpr ToolbarButton kToolbarButtons[] = {
    {"Format", "Format", "TI Floppy Format", MainCommand::Format},
    {"Read", "Read", "Read TI Floppy", MainCommand::Read},
    {"Write", "Write", "Write TI Floppy", MainCommand::Write},
    {"Catalog", "Cat", "TI Disk Catalog", MainCommand::Catalog},
    {"Geometry", "ChngDGeom", "Change Disk Image Geometry", MainCommand::Geometry},
    {"Help", "Help", "Help", MainCommand::Help},
};

// One line of a menu; a null caption is a separator.
struct MenuItem {
  const char* caption;
  const char* shortcut;  // "Ctrl+F", or empty
  MainCommand command;
};
struct MenuDefinition {
  const char* caption;
  std::vector<MenuItem> items;
};
const std::vector<MenuDefinition>& MainMenus();

inline constexpr char kInitialPathBox[] = "C:\\temp\\Kestre.img";
inline constexpr char kInitialDrive[] = "A:";

// What the window shows that the logic changes.
enum class MainPart {
  Lists,     // the drive, volume and file rows and their check marks
  PathBox,
  Drive,     // the selected drive option
  Areas,     // the splash screen or the catalog area on top
  Hex,       // the hex box and its text
  Progress,  // the progress area
};
enum class MainList { Drive, Volume, Files };

class MainView {
 public:
  virtual ~MainView() = default;
  virtual void Changed(MainPart part) = 0;
  virtual void Focus(MainList list) = 0;
  // Lets the window process pending events, so that Abort can be pressed.
  virtual void ProcessEvents() = 0;
  virtual void ShowWindow() = 0;
  virtual void CloseWindow() = 0;
  virtual void ShowOptions() = 0;
  virtual void ShowAbout() = 0;
  // The main window, as the parent of its dialogs.
  virtual ui::Parent Window() = 0;
};

class MainLogic;

// The functions of the main window that other windows carry out. Each is
// given the main window's logic; an empty one does nothing.
struct MainActions {
  // Reads the floppy in `drive` into the image `imagePath`.
  std::function<bool(MainLogic&, const std::string& drive, const std::string& imagePath)> diskRead;
  // Writes the image `imagePath` onto the floppy in `drive`.
  std::function<bool(MainLogic&, const std::string& imagePath, const std::string& drive)> diskWrite;
  // Shows the formatter window (the lists are cleared first).
  std::function<void(MainLogic&)> diskFormat;
  // Opens the image mender on the chosen images.
  std::function<void(MainLogic&, const ImageSelection&)> changeGeometry;
};

// The system's digit grouping separator; "," where the locale has none.
std::string SystemGroupSeparator();

class MainLogic final : public CatalogRows {
 public:
  explicit MainLogic(std::filesystem::path settingsFile, MainActions actions = {},
                     std::string groupSeparator = SystemGroupSeparator());
  ~MainLogic() override;
  MainLogic(const MainLogic&) = delete;
  MainLogic& operator=(const MainLogic&) = delete;

  void SetView(MainView* view) { view_ = view; }
  void SetActions(MainActions actions) { actions_ = std::move(actions); }

  // The program starts: the command line, else the settings and the splash.
  // The exit status of the command line's work (kExitCompleted when there
  // was none).
  int Start(std::string_view commandLine);
  // As the window closes: the disk closed, the driver's extended mode ended.
  void Unload();

  // A toolbar button hides the splash screen first; menu items do not.
  void Toolbar(MainCommand command);
  void Menu(MainCommand command);

  bool GetCatalog();
  // The catalog of a V9T9 image file, as of a floppy: opened from the menu,
  // a dropped file or the command line ("IMAGE /DIR").
  bool GetImageCatalog(const std::string& path);
  // The TI menu's file work on file row `row` (the context menu's), or with
  // no row on the ticked file rows, else the only file row.
  void FileCommand(MainCommand command, std::optional<std::size_t> row = std::nullopt);
  // The image listed; empty when the list shows the floppy.
  const std::string& ListedImage() const { return listedImage_; }
  bool DiskFormat();
  bool DiskRead(const std::string& drive, const std::string& imagePath);
  bool DiskWrite(const std::string& imagePath, const std::string& drive);
  // Clicking a drive option: "A:" or "B:".
  void SelectDrive(const std::string& drive);
  // Double-clicking file row `row`: its check mark toggles, a directory
  // row that is not the open one is opened, and a file's contents show in
  // the hex box.
  void ActivateFileRow(std::size_t row);
  void SetChecked(std::size_t row, bool checked);
  // The Abort button.
  void Abort() { layer_.RequestAbort(); }
  void ShowHexDump(std::span<const std::uint8_t> sector);
  // The hex box emptied.
  void ClearHexBox();
  void SetPathBox(const std::string& text);
  void BringCatalogToFront();
  // The progress area changed; the window follows.
  void ProgressChanged();
  void ProcessEvents();

  // CatalogRows: what the drive layer shows.
  void ClearLists() override;
  void ShowDriveGeometry(const std::string& drive, const DISK_GEOMETRY& geometry) override;
  void ShowVolumeInfo(const VolumeInfo& volume) override;

  DriveLayer& Layer() { return layer_; }
  const CatalogListing& Listing() const { return listing_; }
  kestre::Catalog& Catalog() { return catalog_; }
  // The rows of the drive and volume lists, when there is one.
  std::optional<std::vector<std::string>> DriveCells() const;
  std::optional<std::vector<std::string>> VolumeCells() const;
  const std::vector<FileRow>& FileRows() const { return listing_.Files(); }

  const std::string& SelectedDrive() const { return drive_; }
  // The drive text itself, for the formatter's drive options, which set it
  // without moving the main window's options.
  std::string& SelectedDriveText() { return drive_; }
  const std::string& PathBox() const { return pathBox_; }
  bool SplashOnTop() const { return splashOnTop_; }
  bool HexShown() const { return hexShown_; }
  const std::string& HexText() const { return hexText_; }
  ProgressArea& Progress() { return progress_; }
  const ProgressArea& Progress() const { return progress_; }
  // On when the program was started with a command line.
  bool CommandLineFlag() const { return commandLineFlag_; }
  KestreSettings& Settings() { return settings_; }
  FileDialogs& Dialogs() { return dialogs_; }
  ui::Parent Window() const { return view_ ? view_->Window() : ui::Parent::Top(); }

 private:
  void Run(MainCommand command);
  void ReadButton();
  void WriteButton();
  void GeometryButton();
  void LoadSettingsAndSplash();
  void Notify(MainPart part);
  void FocusList(MainList list);
  std::vector<std::size_t> TargetRows(std::optional<std::size_t> row) const;
  bool OnFile(MainCommand command, DiskFiles& disk, const ti99::FileEntry& file);
  void PutFile();
  void CheckDisk();
  void NewImage();
  void RenameDisk();
  std::string OpenListed(DiskFiles& disk);
  std::string ActiveDirectory() const;
  void Relist();
  // The changes written back, the list made afresh; a failure said.
  void CommitListed(DiskFiles& disk);
  void ShowText(const std::vector<std::string>& lines);

  // The sectors the catalog reads: the floppy's, or the listed image's.
  class ListedSectors final : public SectorSource {
   public:
    bool ReadSector(std::uint32_t n, Sector& out) override { return source->ReadSector(n, out); }
    SectorSource* source = nullptr;
  };

  CatalogListing listing_;
  DriveLayer layer_;
  CachedDiskSectors sectors_;
  ListedSectors listed_;
  std::unique_ptr<ImageFileSectors> image_;
  std::string listedImage_;
  kestre::Catalog catalog_;
  std::filesystem::path settingsFile_;
  KestreSettings settings_;
  FileDialogs dialogs_;
  MainActions actions_;
  std::string groupSeparator_;
  MainView* view_ = nullptr;

  std::string drive_ = kInitialDrive;
  std::string pathBox_ = kInitialPathBox;
  bool splashOnTop_ = false;
  bool hexShown_ = false;
  std::string hexText_;
  ProgressArea progress_;
  bool commandLineFlag_ = false;
};

}  // namespace sx::kestre
