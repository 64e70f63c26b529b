/*
 * Carries one catalog command from its parsed arguments to an exit code. A drive or an image file
 * fills one CatalogListing through a Catalog; Finish copies that listing into DirectoryViews,
 * prints them as tables or JSON, and lets Report name the gaps and choose the code. The listing
 * shows one directory at a time, so its rows are copied after each opening. The source, the
 * listing and the catalog must stay alive until Finish returns, since subdirectories are opened
 * inside it.
 */
#include "cli/sectorix/ti_catalog.h"


#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/common.h"
#include "cli/sectorix/access.h"
#include "cli/sectorix/command.h"
#include "cli/sectorix/table.h"
#include "driver/client.h"
#include "platform/floppy_driver.h"
#include "ti99/disk_catalog.h"
#include "ti99/ti_formats.h"

namespace sx::cli {
namespace {

namespace ti = sx::ti99;  // the format, the drive layer and the catalog of a source
using Json = nlohmann::ordered_json;

// One file list as the window shows it with one directory open.
struct DirectoryView {
  std::string name;  // "<Root>" or the subdirectory's
  // AllDirectories gives the root sector 1; a subdirectory takes its number from the catalog's
  // Directories().
  std::uint16_t indexSector = 1;
  // False when the list stops at a sector that cannot be read; Report then names the directory and
  // returns kExitFailed.
  bool complete = true;
  std::vector<ti::FileRow> rows;
};

// A disk's text as a terminal and JSON may carry it: control bytes as dots
// (0x80 to 0x9F too, whose Latin-1 letters are a terminal's C1 controls),
// the others as Latin-1, trailing blanks dropped.
std::string Printable(std::string_view bytes) {
  std::string out;
  // Taken as unsigned: with a signed char, bytes from 0x80 up would compare as less than 0x20 and
  // all become dots.
  for (unsigned char c : bytes) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      out += '.';
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // The two-byte UTF-8 form of a Latin-1 character: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 |
      // 0x29 = 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // For a text that is empty or all blanks the search gives npos, and npos + 1 wraps to 0, so
  // everything is erased. For "AB  " it gives 1, and erasing starts at 2.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

std::vector<std::string> PrintableRow(const std::vector<std::string>& cells) {
  std::vector<std::string> out;
  for (const std::string& c : cells) out.push_back(Printable(c));
  return out;
}

// The cells are printable already.
void PrintTable(std::ostream& out, const std::string& title, std::span<const std::string_view> heads,
                const std::vector<std::vector<std::string>>& rows) {
  // The heads become the first line of the table, so PrintColumns counts them in the column
  // widths.
  std::vector<std::vector<std::string>> lines{PrintableRow({heads.begin(), heads.end()})};
  lines.insert(lines.end(), rows.begin(), rows.end());
  out << title << '\n';
  PrintColumns(out, lines);
}

void PrintText(std::ostream& out, const ti::CatalogListing& listing,
               const std::vector<DirectoryView>& views) {
  bool first = true;
  // Puts a blank line between tables but not before the first, whichever table that turns out to
  // be.
  auto gap = [&] {
    if (!first) out << '\n';
    first = false;
  };
  // A table without data is left out of the text, while PrintJson keeps its key with null.
  if (listing.Drive()) {
    gap();
    PrintTable(out, "Drive", ti::kDriveColumns,
               {PrintableRow(ti::DriveRow(*listing.Drive(), listing.Geometry()))});
  }
  if (listing.Volume()) {
    gap();
    PrintTable(out, "Volume", ti::kVolumeColumns, {PrintableRow(ti::VolumeRow(*listing.Volume()))});
  }
  for (const DirectoryView& v : views) {
    std::vector<std::vector<std::string>> rows;
    for (const ti::FileRow& r : v.rows) rows.push_back(PrintableRow(r.cells));
    gap();
    PrintTable(out, "Files of " + Printable(v.name), ti::kFileColumns, rows);
  }
}

std::string Hex(std::uint32_t id) {
  char text[16];
  // "0x" and eight digits take ten characters, and 32 bits never need more, so the buffer also has
  // room for the terminating zero. An id of 22 gives 0x00000016.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(id));
  return text;
}

// Call it only when listing.Drive() holds a name: it is dereferenced here without a test, which
// PrintJson makes beforehand.
Json DriveJson(const ti::CatalogListing& listing) {
  const DISK_GEOMETRY& g = listing.Geometry();
  const auto id = static_cast<std::uint32_t>(g.MediaType);
  return Json{{"drive", *listing.Drive()},
              {"size", ti::DriveSizeText(g)},
              {"tracks", g.Cylinders.QuadPart},
              {"sides", g.TracksPerCylinder},
              {"sectorsPerTrack", g.SectorsPerTrack},
              {"bytesPerSector", g.BytesPerSector},
              {"formatId", Hex(id)},
              {"mediaType", ti::MediaDescription(id)}};
}

Json VolumeJson(const ti::VolumeInfo& v) {
  return Json{{"name", Printable(v.name)},
              {"size", ti::VolumeSizeText(v.totalSectors)},
              {"tracks", v.tracks},
              {"sides", v.sides},
              {"sectorsPerTrack", v.sectorsPerTrack},
              {"density", v.density},
              {"densityText", ti::DensityText(v.density)},
              {"auSectors", v.auSectors},
              {"sectors", v.totalSectors},
              {"free", v.freeSectors},
              {"used", v.usedSectors},
              {"files", v.files}};
}

// The row must have its file set, which PrintJson sees to. The number is read back from the cell's
// text, and std::stoi throws on a cell that does not start with a number.
Json FileJson(const ti::FileRow& row) {
  const ti::FileDescriptor& f = *row.file;
  return Json{{"n", std::stoi(row.cells[ti::kNumberColumn])},
              {"name", Printable(f.name)},
              {"protected", ti::ProtectionMark(f) == "P"},
              {"fileSectors", ti::FileSectors(f)},
              {"fileLength", ti::FileLength(f)},
              {"fileType", ti::TypeColumn(f)},
              {"type", ti::TypeText(f.flags)},
              {"recordLength", f.recordLength},
              {"flags", f.flags},
              {"descriptorSector", row.tag}};
}

void PrintJson(std::ostream& out, const TiCatalogArgs& cmd, const ti::CatalogListing& listing,
               const std::vector<DirectoryView>& views) {
  Json doc;
  doc["source"] = cmd.driveName.empty() ? Json{{"image", cmd.file}} : Json{{"drive", cmd.driveName}};
  doc["drive"] = listing.Drive() ? DriveJson(listing) : Json(nullptr);
  doc["volume"] = listing.Volume() ? VolumeJson(*listing.Volume()) : Json(nullptr);
  // Made as an array from the start, as are the files below: a default Json is null, so a disk
  // without files would print null instead of [].
  Json directories = Json::array();
  for (const DirectoryView& v : views) {
    Json files = Json::array();
    // Rows without a file behind them appear in the text tables but not in the JSON.
    for (const ti::FileRow& r : v.rows)
      if (r.file) files.push_back(FileJson(r));
    directories.push_back(Json{{"name", Printable(v.name)},
                               {"indexSector", v.indexSector},
                               {"complete", v.complete},
                               {"files", files}});
  }
  doc["directories"] = directories;
  // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; by default dump would
  // throw. The image's file name is the likely case, since it enters the document without passing
  // through Printable.
  out << doc.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

// The file list of the root as listed, then of each subdirectory as a
// double-click on its row opens it.
std::vector<DirectoryView> AllDirectories(ti::Catalog& catalog, ti::CatalogListing& listing,
                                          bool rootComplete) {
  // The root's rows are copied now, before the first OpenDirectory changes what the listing shows.
  std::vector<DirectoryView> views{{ti::kRootText, 1, rootComplete, listing.Files()}};
  // Starts at 1 because entry 0 is the root, which is already in the views.
  for (std::size_t row = 1; row < catalog.Directories().size(); ++row) {
    DirectoryView v;
    // Read from the listing as the previous opening left it. This relies on directory rows
    // standing at the same index as in Directories(), whichever directory is open, with their name
    // in the number column.
    v.name = listing.Files()[row].cells[ti::kNumberColumn];
    v.indexSector = catalog.Directories()[row];
    v.complete = catalog.OpenDirectory(row);
    v.rows = listing.Files();
    views.push_back(std::move(v));
  }
  return views;
}

// Whether the catalog's note says the header is blank.
bool BlankHeaderNoted(const ti::CatalogListing& listing) {
  // The note is looked for in the first row alone; the test for an empty list keeps the index
  // valid.
  return !listing.Files().empty() && listing.Files()[0].cells[ti::kCommentsColumn] == ti::kBlankHeaderText;
}

int Report(const TiCatalogArgs& cmd, ti::CatalogResult result, const ti::CatalogListing& listing,
           const std::vector<DirectoryView>& views, std::ostream& err) {
  const std::string what =
      cmd.driveName.empty() ? "'" + cmd.file + "'" : "the disk in " + cmd.driveName;
  if (result == ti::CatalogResult::DamagedHeader)
    err << "sectorix: the volume header of " << what
        << (BlankHeaderNoted(listing) ? " is blank" : " is damaged") << "; it lists no files\n";
  // Starts from the result, so an outcome that has no message here still ends in kExitFailed.
  bool complete = result == ti::CatalogResult::Listed;
  for (const DirectoryView& v : views) {
    if (v.complete) continue;
    complete = false;
    err << "sectorix: the files of " << Printable(v.name) << " on " << what
        << " end where a sector cannot be read\n";
  }
  return complete ? kExitOk : kExitFailed;
}

int Finish(const TiCatalogArgs& cmd, ti::CatalogResult result, ti::Catalog& catalog,
           ti::CatalogListing& listing, std::ostream& out, std::ostream& err) {
  std::vector<DirectoryView> views;
  // Subdirectories are opened only from a root list that exists, be it whole or cut short. A cut
  // root is passed on as incomplete, so Report names it; after other results the views stay empty.
  if (result == ti::CatalogResult::Listed || result == ti::CatalogResult::Cut)
    views = AllDirectories(catalog, listing, result == ti::CatalogResult::Listed);
  if (cmd.json)
    PrintJson(out, cmd, listing, views);
  else
    PrintText(out, listing, views);
  // Comes after the printing, so whatever could be listed is shown even when the exit code is a
  // failure.
  return Report(cmd, result, listing, views, err);
}

}  // namespace

int RunTiCatalog(const TiCatalogArgs& cmd, std::ostream& out, std::ostream& err) {
  ti::CatalogListing listing;
  if (!cmd.driveName.empty()) {
    if (DriveIsEmpty(DevicePath(cmd.driveName))) {
      err << "sectorix: drive " << cmd.driveName << " has no disk, or is not ready\n";
      return kExitFailed;
    }
    // Each of these objects is given the one before it. Locals are destroyed in reverse order, so
    // the catalog goes first and the layer last.
    ti::DriveLayer layer(listing);
    ti::CachedDiskSectors sectors(layer);
    ti::Catalog catalog(sectors, listing);
    // CatalogDrive is an argument, so it has filled the listing before Finish begins. The code is
    // kept in a variable because Shutdown has to wait until Finish has opened the subdirectories.
    const int code = Finish(cmd, ti::CatalogDrive(layer, cmd.driveName, catalog), catalog, listing,
                            out, err);
    // The drive as it was found: no handle, no lock, no extended mode.
    layer.Shutdown();
    return code;
  }
  // Said with the file's name and the system's reason, in the command line's voice.
  if (auto why = CannotRead(cmd.file)) {
    err << "sectorix: " << *why << "\n";
    return kExitFailed;
  }
  ti::ImageFileSectors image(cmd.file);
  ti::Catalog catalog(image, listing);
  // As with a drive, the listing is filled before Finish's body runs, and the image stays alive
  // while subdirectories are opened.
  return Finish(cmd, ti::CatalogImage(image, listing, catalog), catalog, listing, out, err);
}

namespace {

// A drive that is not there, or a driver that cannot read TI disks, said as
// the other commands say it.
std::optional<int> NoTiDrive(Env& env, const std::string& driveName) {
  // An empty result means the command may go on; otherwise it is the exit code of what was said.
  // The drive comes first, then the driver's presence, then its age, because the version can be
  // compared only once there is one.
  if (const auto code = NoDrive(env, driveName)) return code;
  const auto version = driver::Client(DevicePath(driveName)).Version();
  if (!version)
    return Fail(env, "the Sectorix driver is not installed; without it drive " + driveName +
                         " cannot read a TI-99/4A disk");
  if (*version < platform::floppy::kMinimumDriverVersion)
    return Fail(env, "the driver (" + platform::floppy::VersionText(*version) +
                         ") is older than the TI-99/4A formats need (" +
                         platform::floppy::VersionText(platform::floppy::kMinimumDriverVersion) +
                         ")");
  return std::nullopt;
}

Runner Define(CLI::App& app, Setup&) {
  // Shared with the returned Runner: the parser writes into these after Define has returned, and
  // the Runner reads them later still.
  auto args = std::make_shared<TiCatalogArgs>();
  auto source = std::make_shared<std::string>();
  AddFileArg(app, "SOURCE", *source, "a drive (A: or B:), else a V9T9 image file");
  app.add_flag("--json", args->json, "the listing as JSON");
  return [args, source](Env& env) {
    // A drive, else the image file of that name.
    if (ParseDriveLetter(*source)) {
      args->driveName = DriveName(*source);
      // Asked here because RunTiCatalog does not check the driver itself.
      if (const auto code = NoTiDrive(env, args->driveName)) return *code;
    } else {
      args->file = *source;
    }
    return RunTiCatalog(*args, env.out, env.err);
  };
}

}  // namespace

const Command kTiCatalogCommand{
    "ti-catalog", "list the files of a TI-99/4A disk in a drive or in a V9T9 image file",
    "sectorix ti-catalog A:", true, Define};

}  // namespace sx::cli
