/*
 * Holds the main window's state and carries out its commands. Toolbar and menu clicks meet in Run,
 * while Start maps a command line onto the same read, write and catalog methods. Methods set the
 * state first and then notify the view, which is told only which part changed. The catalog reads
 * through one switchable source, so that a floppy and an image file are listed by the same code;
 * GetCatalog turns it to the floppy, GetImageCatalog to an image.
 */
#include "kestre/core/main_logic.h"

#include <clocale>
#include <climits>

#include "kestre/core/hex_dump.h"
#include "kestre/core/long_path.h"

namespace sx::kestre {
namespace {

namespace fs = std::filesystem;

// An empty line is blank too; a tab is not, as only spaces are passed over.
bool Blank(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

// Built at the first call and kept, so the reference stays valid. A separator carries Help only
// because each item needs a command; Run does nothing for Help.
const std::vector<MenuDefinition>& MainMenus() {
  static const std::vector<MenuDefinition> menus = {
      {"&Menu",
       {{"&TI Disk Format", "Ctrl+F", MainCommand::Format},
        {"&Read  TI Disk", "Ctrl+R", MainCommand::Read},
        {"&Write TI Disk", "Ctrl+W", MainCommand::Write},
        {"&TI Disk Catalog", "Ctrl+D", MainCommand::Catalog},
        {"Splash Screen", "", MainCommand::SplashScreen},
        {nullptr, "", MainCommand::Help},
        {"&Program Exit", "Ctrl+E", MainCommand::Exit},
        {nullptr, "", MainCommand::Help}}},
      {"&TI Files",
       {{"&Open TI Disk Image...", "Ctrl+O", MainCommand::OpenImage},
        {"&New TI Disk Image...", "Ctrl+N", MainCommand::NewImage},
        {nullptr, "", MainCommand::Help},
        {"&Get File (TIFILES)...", "Ctrl+G", MainCommand::GetFile},
        {"&Put File (TIFILES)...", "Ctrl+P", MainCommand::PutFile},
        {"&View File", "", MainCommand::ViewFile},
        {"&Rename File...", "", MainCommand::RenameFile},
        {"Protect / &Unprotect File", "", MainCommand::ProtectFile},
        {"&Delete File", "", MainCommand::DeleteFile},
        {nullptr, "", MainCommand::Help},
        {"Rename the Dis&k...", "", MainCommand::RenameDisk},
        {"&Check Disk Bitmap", "", MainCommand::CheckDisk}}},
      {"&Advanced", {{"&Options", "", MainCommand::Options}}},
      {"&Help",
       {{"&Help", "Ctrl+H", MainCommand::Help}, {"&About", "Ctrl+A", MainCommand::About}}},
  };
  return menus;
}

// Reads the locale in force at the moment of the call. MainLogic keeps the text it was constructed
// with, so a later change of locale does not reach its drive row.
std::string SystemGroupSeparator() {
  const std::lconv* conv = std::localeconv();
  // The C locale groups nothing; it is taken as English.
  if (!conv || !conv->grouping || !*conv->grouping || *conv->grouping == CHAR_MAX ||
      !conv->thousands_sep || !*conv->thousands_sep)
    return ",";
  return conv->thousands_sep;
}

// Members are initialised in the order the class declares them, and the references handed on here
// rely on it: catalog_ comes after listed_ and listing_, dialogs_ after settings_ and
// settingsFile_. The source in listed_ stays null until something is catalogued.
MainLogic::MainLogic(fs::path settingsFile, MainActions actions, std::string groupSeparator)
    : layer_(*this),
      sectors_(layer_),
      catalog_(listed_, listing_),
      settingsFile_(std::move(settingsFile)),
      dialogs_(settings_, settingsFile_),
      actions_(std::move(actions)),
      groupSeparator_(std::move(groupSeparator)) {}

MainLogic::~MainLogic() = default;

// A blank command line starts the window with settings and splash screen. Otherwise the switch
// decides; of the switches, only Menu loads the settings here.
int MainLogic::Start(std::string_view commandLine) {
  const auto ended = [this](bool done) {
    // Success comes first: work that completed although Abort was pressed still ends as completed.
    return done ? kExitCompleted : layer_.AbortRequested() ? kExitCancelled : kExitFailed;
  };
  if (Blank(commandLine)) {
    LoadSettingsAndSplash();
    return kExitCompleted;
  }
  commandLineFlag_ = true;
  if (view_) view_->ShowWindow();
  const CommandWords words = ParseCommandLine(commandLine);
  switch (words.Switch()) {
    case StartSwitch::Read:
      // Only B: needs selecting, as A: is the drive set at the start.
      if (words.Word(1) == "B:") SelectDrive("B:");
      // The read itself replaces the image once the disk proves readable,
      // so that a disk that is not one leaves the file as it was.
    {
      const int code = ended(DiskRead(words.Word(1), words.Word(2)));
      if (view_) view_->CloseWindow();
      return code;
    }
    case StartSwitch::Write: {
      if (words.Word(2) == "B:") SelectDrive("B:");
      // The long form is empty when no such file exists; the path box and DiskWrite then get empty
      // text.
      const std::string image = LongPathOf(words.Word(1));
      SetPathBox(image);
      const int code = ended(DiskWrite(image, words.Word(2)));
      if (view_) view_->CloseWindow();
      return code;
    }
    case StartSwitch::Dir:
      // "IMAGE /DIR" lists the image; "/DIR" or "B: /DIR" a floppy.
      if (words.Word(1) == "A:" || words.Word(1) == "B:") SelectDrive(words.Word(1));
      // A first word that is not a drive is taken as an image path. The window stays open after a
      // listing, unlike after a read or write.
      if (!words.Word(1).empty() && words.Word(1) != "A:" && words.Word(1) != "B:")
        return GetImageCatalog(LongPathOf(words.Word(1))) ? kExitCompleted : kExitFailed;
      return GetCatalog() ? kExitCompleted : kExitFailed;
    case StartSwitch::Menu:
      LoadSettingsAndSplash();
      return kExitCompleted;
    case StartSwitch::None:
    case StartSwitch::Other:
      return kExitCompleted;  // idle, without settings or splash screen
  }
  return kExitCompleted;
}

// Needed as a call of its own, since the destructor here does nothing beyond destroying the
// members.
void MainLogic::Unload() { layer_.Shutdown(); }

void MainLogic::Toolbar(MainCommand command) {
  splashOnTop_ = false;
  Notify(MainPart::Areas);
  Run(command);
}

void MainLogic::Menu(MainCommand command) { Run(command); }

void MainLogic::Run(MainCommand command) {
  switch (command) {
    case MainCommand::Format: DiskFormat(); break;
    case MainCommand::Read: ReadButton(); break;
    case MainCommand::Write: WriteButton(); break;
    case MainCommand::Catalog: GetCatalog(); break;
    case MainCommand::Geometry: GeometryButton(); break;
    case MainCommand::Help: break;
    case MainCommand::SplashScreen:
      splashOnTop_ = true;
      Notify(MainPart::Areas);
      break;
    case MainCommand::Exit:
      if (view_) view_->CloseWindow();
      break;
    case MainCommand::Options:
      if (view_) view_->ShowOptions();
      break;
    case MainCommand::About:
      if (view_) view_->ShowAbout();
      break;
    case MainCommand::OpenImage:
      // Several images may be chosen, but only the first is listed.
      if (dialogs_.ChooseImages(Window()) > 0) GetImageCatalog(dialogs_.FirstImagePath());
      break;
    case MainCommand::PutFile: PutFile(); break;
    case MainCommand::CheckDisk: CheckDisk(); break;
    case MainCommand::NewImage: NewImage(); break;
    case MainCommand::RenameDisk: RenameDisk(); break;
    case MainCommand::RenameFile:
    case MainCommand::GetFile:
    case MainCommand::DeleteFile:
    case MainCommand::ProtectFile:
    // No row is passed, so the ticked files are worked on, or the only file.
    case MainCommand::ViewFile: FileCommand(command); break;
  }
}

void MainLogic::ReadButton() {
  const std::optional<std::string> image = dialogs_.ChooseOutputFile(Window());
  // Without a chosen file nothing is read. The drive is the one selected in the window.
  if (image) DiskRead(drive_, *image);
}

void MainLogic::WriteButton() {
  if (dialogs_.ChooseImages(Window()) > 0) DiskWrite(dialogs_.FirstImagePath(), drive_);
}

void MainLogic::GeometryButton() {
  // Hands on the whole selection, where WriteButton takes only its first image.
  if (dialogs_.ChooseImages(Window()) > 0 && actions_.changeGeometry)
    actions_.changeGeometry(*this, dialogs_.Selection());
}

// The counterpart of GetImageCatalog: the same steps, with the selected drive as the source.
bool MainLogic::GetCatalog() {
  ui::BusyCursor busy;
  BringCatalogToFront();
  ClearLists();
  ClearHexBox();
  // The source is switched before image_ is destroyed below, so that it does not point at a
  // destroyed image. The emptied path is what makes OpenListed and Relist take the floppy.
  listed_.source = &sectors_;
  listedImage_.clear();
  image_.reset();
  const CatalogResult result = CatalogDrive(layer_, drive_, catalog_);
  Notify(MainPart::Lists);
  if (result == CatalogResult::Listed || result == CatalogResult::Cut) FocusList(MainList::Files);
  return result == CatalogResult::Listed;
}

// Returns false whatever the formatter did, as its action reports nothing back.
bool MainLogic::DiskFormat() {
  ClearLists();
  if (actions_.diskFormat) actions_.diskFormat(*this);
  return false;
}

bool MainLogic::DiskRead(const std::string& drive, const std::string& imagePath) {
  // An empty function tests false; calling it unchecked would throw std::bad_function_call.
  return actions_.diskRead && actions_.diskRead(*this, drive, imagePath);
}

bool MainLogic::DiskWrite(const std::string& imagePath, const std::string& drive) {
  return actions_.diskWrite && actions_.diskWrite(*this, imagePath, drive);
}

// Changes the choice only; the lists keep what they show until the next catalog.
void MainLogic::SelectDrive(const std::string& drive) {
  drive_ = drive;
  Notify(MainPart::Drive);
}

// The check mark toggles on each row that exists, whatever follows. Relist also comes through here
// to reopen a directory.
void MainLogic::ActivateFileRow(std::size_t row) {
  std::vector<FileRow>& rows = listing_.Files();
  if (row >= rows.size()) return;
  rows[row].checked = !rows[row].checked;
  Notify(MainPart::Lists);
  if (rows[row].file) return FileCommand(MainCommand::ViewFile, row);
  // The directory already open is not read again.
  if (!rows[row].directory || rows[row].cells[kSectorsColumn] == kActiveDirText) return;
  ui::BusyCursor busy;
  // `rows` is not used after this call, which may change the listing.
  catalog_.OpenDirectory(row);
  Notify(MainPart::Lists);
  FocusList(MainList::Files);
}

void MainLogic::SetChecked(std::size_t row, bool checked) {
  std::vector<FileRow>& rows = listing_.Files();
  if (row >= rows.size()) return;
  rows[row].checked = checked;
  Notify(MainPart::Lists);
}

void MainLogic::ShowHexDump(std::span<const std::uint8_t> sector) {
  hexShown_ = true;
  hexText_ = HexDumpText(sector);
  Notify(MainPart::Hex);
}

// Empties the text but leaves hexShown_ as it is.
void MainLogic::ClearHexBox() {
  hexText_.clear();
  Notify(MainPart::Hex);
}

void MainLogic::SetPathBox(const std::string& text) {
  pathBox_ = text;
  Notify(MainPart::PathBox);
}

void MainLogic::BringCatalogToFront() {
  splashOnTop_ = false;
  Notify(MainPart::Areas);
}

void MainLogic::ProgressChanged() { Notify(MainPart::Progress); }

void MainLogic::ProcessEvents() {
  if (view_) view_->ProcessEvents();
}

void MainLogic::ClearLists() {
  listing_.ClearLists();
  Notify(MainPart::Lists);
}

void MainLogic::ShowDriveGeometry(const std::string& drive, const DISK_GEOMETRY& geometry) {
  listing_.ShowDriveGeometry(drive, geometry);
  Notify(MainPart::Lists);
}

// Brings the window up as soon as the volume is known and puts the focus on its row; a catalog
// that succeeds moves it on to the files.
void MainLogic::ShowVolumeInfo(const VolumeInfo& volume) {
  listing_.ShowVolumeInfo(volume);
  if (view_) view_->ShowWindow();
  Notify(MainPart::Lists);
  FocusList(MainList::Volume);
}

// Nothing, not an empty row, when no drive is listed, as while an image's listing has none to
// show.
std::optional<std::vector<std::string>> MainLogic::DriveCells() const {
  if (!listing_.Drive()) return std::nullopt;
  return DriveRow(*listing_.Drive(), listing_.Geometry(), groupSeparator_);
}

std::optional<std::vector<std::string>> MainLogic::VolumeCells() const {
  if (!listing_.Volume()) return std::nullopt;
  return VolumeRow(*listing_.Volume());
}

void MainLogic::LoadSettingsAndSplash() {
  // Loaded first, because the path box below takes its text from the settings.
  LoadSettings(settingsFile_, settings_);
  // Joined as they are: a folder without its separator runs into the name.
  SetPathBox(settings_.folder + settings_.fileName);
  splashOnTop_ = true;
  Notify(MainPart::Areas);
}

// The logic also runs without a window, so the view may be null. Callers store the new value
// before this call, since the view is not given it.
void MainLogic::Notify(MainPart part) {
  if (view_) view_->Changed(part);
}

void MainLogic::FocusList(MainList list) {
  if (view_) view_->Focus(list);
}

}  // namespace sx::kestre
