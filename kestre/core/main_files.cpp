// The main window's TI menu: an image listed as a floppy is, and the files
// of what is listed taken out, put in, looked at, protected and deleted, the
// bitmap checked. Every change goes back at once and is listed afresh.
#include <filesystem>

#include "kestre/core/main_logic.h"
#include "kestre/core/ti99_names.h"
#include "platform/file_names.h"
#include "ti99/geometry.h"
#include "ti99/messages.h"

namespace sx::kestre {
namespace {

constexpr char kFilesCaption[] = "TI Files";
constexpr char kTifilesFilter[] = "TIFILES files (*.tfi)|*.tfi|All Files (*.*)|*.*";

void Refuse(const std::string& why, ui::Parent parent) { ShowTitled(kFilesCaption, why, ui::Buttons::Ok, parent); }

std::string Capitals(std::string s) {
  // toupper is undefined for negative values other than EOF, and a plain char above 127 may be
  // negative, hence the cast.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Points the catalog at an image file instead of the floppy. A listing that was cut short still
// shows and takes the focus, but counts as a failure in the result.
bool MainLogic::GetImageCatalog(const std::string& path) {
  ui::BusyCursor busy;
  BringCatalogToFront();
  ClearHexBox();
  image_ = std::make_unique<ImageFileSectors>(path);
  // Follows the line above at once: assigning image_ destroyed the image listed before, to which
  // the source may still have pointed.
  listed_.source = image_.get();
  // After Relist, `path` is listedImage_ itself; the assignment then changes nothing.
  listedImage_ = path;
  layer_.CloseDisk();
  SetPathBox(path);
  const CatalogResult result = CatalogImage(*image_, listing_, catalog_);
  Notify(MainPart::Lists);
  if (result == CatalogResult::Listed || result == CatalogResult::Cut) FocusList(MainList::Files);
  return result == CatalogResult::Listed;
}

// Empty text means the disk is open; anything else is the reason, which the callers show before
// giving up.
std::string MainLogic::OpenListed(DiskFiles& disk) {
  if (!listedImage_.empty()) return disk.OpenImage(listedImage_);
  // The floppy listed is still open in the layer, its tracks in the cache.
  return disk.LoadFloppy(layer_, drive_);
}

// The last step of each command that changes the disk: edits made on `disk` are committed here,
// and a command that returns earlier leaves them behind.
void MainLogic::CommitListed(DiskFiles& disk) {
  // The listed image is let go, or it could not be replaced.
  listed_.source = &sectors_;
  // The source was moved to the floppy's sectors first, so the catalog is not left with a pointer
  // to a destroyed image.
  image_.reset();
  const std::string why = disk.Commit();
  // The list is made afresh even when the commit failed, and the reason is shown after that.
  Relist();
  if (!why.empty()) Refuse(why, Window());
}

void MainLogic::Relist() {
  // The directory open before stays open.
  std::optional<std::size_t> open;
  // The open directory is known by the marker text in its sectors column, and is remembered by row
  // number, not by name.
  for (std::size_t r = 0; r < listing_.Files().size(); ++r)
    if (listing_.Files()[r].directory && listing_.Files()[r].cells[kSectorsColumn] == kActiveDirText)
      open = r;
  if (listedImage_.empty())
    GetCatalog();
  else
    GetImageCatalog(listedImage_);
  if (open && *open > 0) ActivateFileRow(*open);
}

// A given row counts only if it is a file row. Without one, the ticked files win, and a single
// file needs no tick: with two files and no tick the result is empty, and FileCommand then asks
// for ticks.
std::vector<std::size_t> MainLogic::TargetRows(std::optional<std::size_t> row) const {
  const std::vector<FileRow>& rows = listing_.Files();
  if (row) return *row < rows.size() && rows[*row].file ? std::vector{*row} : std::vector<std::size_t>{};
  std::vector<std::size_t> ticked, files;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (!rows[r].file) continue;
    files.push_back(r);
    if (rows[r].checked) ticked.push_back(r);
  }
  if (!ticked.empty()) return ticked;
  return files.size() == 1 ? files : std::vector<std::size_t>{};
}

// The name of the open directory as a path prefix. A row tagged 1 is passed over and gives empty
// text, so PutFile then uses the bare file name.
std::string MainLogic::ActiveDirectory() const {
  for (const FileRow& r : listing_.Files())
    if (r.directory && r.cells[kSectorsColumn] == kActiveDirText && r.tag != 1)
      return ti99::ShownName(r.cells[kNumberColumn]);
  return {};
}

// Shares the hex box with ShowHexDump and replaces what it held; the last line gets a line break
// too.
void MainLogic::ShowText(const std::vector<std::string>& lines) {
  hexShown_ = true;
  hexText_.clear();
  for (const std::string& l : lines) hexText_ += l + kLineBreak;
  Notify(MainPart::Hex);
}

// Works on one open copy of the disk for all the chosen rows and commits once at the end. The
// question before a deletion covers all of them and comes before the disk is opened.
void MainLogic::FileCommand(MainCommand command, std::optional<std::size_t> row) {
  const std::vector<std::size_t> rows = TargetRows(row);
  if (rows.empty()) {
    Refuse("Tick the files to work on first.", Window());
    return;
  }
  if (command == MainCommand::DeleteFile &&
      ShowTitled(kFilesCaption, "Delete the " + std::to_string(rows.size()) + " file(s) chosen?",
                 ui::Buttons::YesNo, Window()) != ui::Answer::Yes)
    return;
  DiskFiles disk;
  if (std::string why = OpenListed(disk); !why.empty()) return Refuse(why, Window());
  bool changed = false;
  for (std::size_t r : rows) {
    // For a file row the tag is the sector of its descriptor, which ties the row to an entry of
    // the freshly opened disk without comparing names.
    const std::uint16_t descriptor = listing_.Files()[r].tag;
    std::optional<ti99::FileEntry> file;
    for (const ti99::FileEntry& e : disk.Files().List())
      if (e.descriptorSector == descriptor) file = e;
    if (!file) continue;
    // Leaves without a commit. If the third of three deletions is refused, the first two, made
    // only on `disk`, are not committed either. Files already saved by GetFile stay.
    if (!OnFile(command, disk, *file)) return;
    changed |= command == MainCommand::DeleteFile || command == MainCommand::ProtectFile ||
               command == MainCommand::RenameFile;
  }
  // Viewing and getting files change nothing on the disk, so the list and its ticks are left as
  // they are.
  if (!changed) return;
  CommitListed(disk);
}

// Carries out one command on one file. False stops FileCommand's loop: after a refusal, whose
// reason is shown here, or after a cancelled dialog, which ends without a message.
bool MainLogic::OnFile(MainCommand command, DiskFiles& disk, const ti99::FileEntry& file) {
  ti99::TiFiles& files = disk.Files();
  ti99::FileResult result;
  switch (command) {
    case MainCommand::ViewFile: {
      std::vector<std::uint8_t> data;
      result = files.ReadData(file, data);
      if (result) ShowText(ti99::ContentLines(file.descriptor, disk.Disk().Get(file.descriptorSector), data));
      break;
    }
    case MainCommand::GetFile: {
      std::vector<std::uint8_t> tifiles;
      result = files.Get(file.path, tifiles);
      if (!result) break;
      ui::FileDialog d{ui::FileDialogKind::Save, Window(), "Save " + file.path + " as a TIFILES file",
                       "", file.path + ".tfi", kTifilesFilter, 0, ui::kOverwritePrompt, ".tfi", true};
      const std::optional<ui::FileChoice> choice = ui::Current().ChooseFile(d);
      if (!choice) return false;
      // A failed save is turned into a refused result, so that it is shown by the same code at the
      // end as the other refusals.
      if (std::string why = ti99::ReplaceWholeFile(choice->path, tifiles); !why.empty())
        result = ti99::FileResult::Refused(why);
      break;
    }
    case MainCommand::ProtectFile:
      // Each file's own flag is turned round, so a selection of one protected and one unprotected
      // file ends with the two exchanged.
      result = files.Protect(file.path, !(file.descriptor.flags & kFlagProtected));
      break;
    case MainCommand::DeleteFile: result = files.Remove(file.path); break;
    case MainCommand::RenameFile: {
      // Asked once for each file, starting from its present name; cancelling at the second file
      // also drops the first one's new name.
      const std::optional<std::string> name = ui::Current().AskText(
          {kFilesCaption, "The new name of " + file.path + ":", ti99::ShownName(file.descriptor.name), Window()});
      if (!name) return false;
      result = files.Rename(file.path, *name);
      // This holds for the whole selection, as FileCommand returns without a commit.
      if (!result) result.why = "Nothing was changed: " + result.why + ".";
      break;
    }
    default: break;
  }
  if (!result) Refuse(result.why, Window());
  return static_cast<bool>(result);
}

void MainLogic::PutFile() {
  if (!listing_.Volume()) return Refuse("List a TI disk or image first.", Window());
  ui::FileDialog d{ui::FileDialogKind::Open, Window(), "Put a TIFILES file onto the disk", "", "",
                   kTifilesFilter, 0, 0, "", true};
  const std::optional<ui::FileChoice> choice = ui::Current().ChooseFile(d);
  if (!choice) return;
  std::vector<std::uint8_t> bytes;
  // The most that is read: the TIFILES header and 8192 sectors, which at 256 bytes each are
  // 2,097,152 bytes of data.
  constexpr std::size_t kLimit = ti99::kTifilesHeaderBytes + 8192 * kSectorBytes;
  if (std::string why = ti99::ReadWholeFile(choice->path, kLimit, bytes); !why.empty())
    return Refuse(why, Window());
  DiskFiles disk;
  if (std::string why = OpenListed(disk); !why.empty()) return Refuse(why, Window());
  const std::string dir = ActiveDirectory();
  // The name on the disk comes from the chosen file's: "game.tfi" becomes "GAME", or "WORK.GAME"
  // when the directory WORK is open.
  const std::string name = Capitals(platform::PathText(platform::FsPath(choice->path).stem()));
  if (ti99::FileResult r = disk.Files().Put(dir.empty() ? name : dir + "." + name, bytes); !r)
    return Refuse("Nothing was changed: " + r.why + ".", Window());
  CommitListed(disk);
}

// A blank formatted image of a geometry the user picks, without a floppy;
// the disk is named after the file. It is listed once made.
void MainLogic::NewImage() {
  // The items stand in the table's order, so the picked index also finds the geometry in the table
  // below.
  std::vector<std::string> items;
  for (const Geometry& g : GeometryTable()) items.emplace_back(g.text);
  const int picked = ui::Current().ShowList({kFilesCaption, "The geometry of the new image:", items, Window()});
  if (picked < 0 || picked >= static_cast<int>(items.size())) return;
  ui::FileDialog d{ui::FileDialogKind::Save, Window(), "Save the new TI disk image", "", "BLANK.dsk",
                   "TI disk images (*.dsk)|*.dsk|All Files (*.*)|*.*", 0, ui::kOverwritePrompt, ".dsk", true};
  const std::optional<ui::FileChoice> choice = ui::Current().ChooseFile(d);
  if (!choice) return;
  // Cut to the length of a disk name before the check, so a long file name is shortened instead of
  // being rejected for its length.
  std::string name = Capitals(platform::PathText(platform::FsPath(choice->path).stem())).substr(0, kNameBytes);
  if (!ti99::NameProblem(name).empty()) name = "BLANK";
  const Geometry& g = GeometryTable()[static_cast<std::size_t>(picked)];
  const ti99::Disk disk = ti99::BlankDisk(name, g.tracks, g.sides, g.sectorsPerTrack, g.density);
  if (std::string why = ti99::ReplaceWholeFile(choice->path, disk.Bytes()); !why.empty())
    return Refuse(why, Window());
  // Reached only once the image is written; until then the earlier listing stays in place.
  GetImageCatalog(choice->path);
}

void MainLogic::RenameDisk() {
  if (!listing_.Volume()) return Refuse("List a TI disk or image first.", Window());
  const std::optional<std::string> name = ui::Current().AskText(
      {kFilesCaption, "The new name of the disk:", ti99::ShownName(listing_.Volume()->name), Window()});
  if (!name) return;
  DiskFiles disk;
  if (std::string why = OpenListed(disk); !why.empty()) return Refuse(why, Window());
  // The new name is set on `disk` only, so a refusal leaves the listed disk as it was.
  if (ti99::FileResult r = disk.Files().RenameDisk(*name); !r)
    return Refuse("Nothing was changed: " + r.why + ".", Window());
  CommitListed(disk);
}

// Compares the bitmap with the files and changes nothing unless the user answers Yes to the
// mending.
void MainLogic::CheckDisk() {
  DiskFiles disk;
  if (!listing_.Volume()) return Refuse("List a TI disk or image first.", Window());
  if (std::string why = OpenListed(disk); !why.empty()) return Refuse(why, Window());
  const ti99::CheckReport report = disk.Files().Check();
  if (report.Clean()) {
    ShowTitled(kFilesCaption, "The bitmap agrees with the files.", ui::Buttons::Ok, Window());
    return;
  }
  std::string text = "The bitmap does not agree with the files:";
  // An empty group adds no line. With sectors 5 and 9 the first group reads "in use but by no
  // file: sector 5 9".
  const auto add = [&](const char* what, const std::vector<std::uint32_t>& sectors) {
    if (sectors.empty()) return;
    text += kLineBreak;
    text += what;
    for (std::uint32_t s : sectors) text += " " + std::to_string(s);
  };
  add("in use but by no file: sector", report.unowned);
  add("used by a file but free: sector", report.unmarked);
  add("used twice: sector", report.sharedTwice);
  for (const std::string& f : report.beyondDisk) text += kLineBreak + f + ": sectors past the disk's end";
  text += kLineBreak;
  text += "Mend the bitmap from the files?";
  if (ShowTitled(kFilesCaption, text, ui::Buttons::YesNo, Window()) != ui::Answer::Yes) return;
  // Mends the bitmap of the opened copy; the commit below takes it to the image or floppy.
  disk.Files().MendBitmap();
  CommitListed(disk);
}

}  // namespace sx::kestre
