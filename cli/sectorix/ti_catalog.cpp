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
#include "kestre/core/disk_catalog.h"
#include "platform/floppy_driver.h"
#include "ti99/ti_formats.h"

namespace sx::cli {
namespace {

namespace kc = sx::kestre;  // the drive layer and the catalog of a source
namespace ti = sx::ti99;
using Json = nlohmann::ordered_json;

// One file list as the window shows it with one directory open.
struct DirectoryView {
  std::string name;  // "<Root>" or the subdirectory's
  std::uint16_t indexSector = 1;
  bool complete = true;
  std::vector<kc::FileRow> rows;
};

// A disk's text as a terminal and JSON may carry it: control bytes as dots
// (0x80 to 0x9F too, whose Latin-1 letters are a terminal's C1 controls),
// the others as Latin-1, trailing blanks dropped.
std::string Printable(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
      out += '.';
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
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
  std::vector<std::vector<std::string>> lines{PrintableRow({heads.begin(), heads.end()})};
  lines.insert(lines.end(), rows.begin(), rows.end());
  out << title << '\n';
  PrintColumns(out, lines);
}

void PrintText(std::ostream& out, const kc::CatalogListing& listing,
               const std::vector<DirectoryView>& views) {
  bool first = true;
  auto gap = [&] {
    if (!first) out << '\n';
    first = false;
  };
  if (listing.Drive()) {
    gap();
    PrintTable(out, "Drive", kc::kDriveColumns,
               {PrintableRow(kc::DriveRow(*listing.Drive(), listing.Geometry()))});
  }
  if (listing.Volume()) {
    gap();
    PrintTable(out, "Volume", kc::kVolumeColumns, {PrintableRow(kc::VolumeRow(*listing.Volume()))});
  }
  for (const DirectoryView& v : views) {
    std::vector<std::vector<std::string>> rows;
    for (const kc::FileRow& r : v.rows) rows.push_back(PrintableRow(r.cells));
    gap();
    PrintTable(out, "Files of " + Printable(v.name), kc::kFileColumns, rows);
  }
}

std::string Hex(std::uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(id));
  return text;
}

Json DriveJson(const kc::CatalogListing& listing) {
  const DISK_GEOMETRY& g = listing.Geometry();
  const auto id = static_cast<std::uint32_t>(g.MediaType);
  return Json{{"drive", *listing.Drive()},
              {"size", kc::DriveSizeText(g)},
              {"tracks", g.Cylinders.QuadPart},
              {"sides", g.TracksPerCylinder},
              {"sectorsPerTrack", g.SectorsPerTrack},
              {"bytesPerSector", g.BytesPerSector},
              {"formatId", Hex(id)},
              {"mediaType", kc::MediaDescription(id)}};
}

Json VolumeJson(const kc::VolumeInfo& v) {
  return Json{{"name", Printable(v.name)},
              {"size", kc::VolumeSizeText(v.totalSectors)},
              {"tracks", v.tracks},
              {"sides", v.sides},
              {"sectorsPerTrack", v.sectorsPerTrack},
              {"density", v.density},
              {"densityText", kc::DensityText(v.density)},
              {"auSectors", v.auSectors},
              {"sectors", v.totalSectors},
              {"free", v.freeSectors},
              {"used", v.usedSectors},
              {"files", v.files}};
}

Json FileJson(const kc::FileRow& row) {
  const kc::FileDescriptor& f = *row.file;
  return Json{{"n", std::stoi(row.cells[kc::kNumberColumn])},
              {"name", Printable(f.name)},
              {"protected", kc::ProtectionMark(f) == "P"},
              {"fileSectors", kc::FileSectors(f)},
              {"fileLength", kc::FileLength(f)},
              {"fileType", kc::TypeColumn(f)},
              {"type", kc::TypeText(f.flags)},
              {"recordLength", f.recordLength},
              {"flags", f.flags},
              {"descriptorSector", row.tag}};
}

void PrintJson(std::ostream& out, const TiCatalogArgs& cmd, const kc::CatalogListing& listing,
               const std::vector<DirectoryView>& views) {
  Json doc;
  doc["source"] = cmd.driveName.empty() ? Json{{"image", cmd.file}} : Json{{"drive", cmd.driveName}};
  doc["drive"] = listing.Drive() ? DriveJson(listing) : Json(nullptr);
  doc["volume"] = listing.Volume() ? VolumeJson(*listing.Volume()) : Json(nullptr);
  Json directories = Json::array();
  for (const DirectoryView& v : views) {
    Json files = Json::array();
    for (const kc::FileRow& r : v.rows)
      if (r.file) files.push_back(FileJson(r));
    directories.push_back(Json{{"name", Printable(v.name)},
                               {"indexSector", v.indexSector},
                               {"complete", v.complete},
                               {"files", files}});
  }
  doc["directories"] = directories;
  out << doc.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

// The file list of the root as listed, then of each subdirectory as a
// double-click on its row opens it.
std::vector<DirectoryView> AllDirectories(kc::Catalog& catalog, kc::CatalogListing& listing,
                                          bool rootComplete) {
  std::vector<DirectoryView> views{{kc::kRootText, 1, rootComplete, listing.Files()}};
  for (std::size_t row = 1; row < catalog.Directories().size(); ++row) {
    DirectoryView v;
    v.name = listing.Files()[row].cells[kc::kNumberColumn];
    v.indexSector = catalog.Directories()[row];
    v.complete = catalog.OpenDirectory(row);
    v.rows = listing.Files();
    views.push_back(std::move(v));
  }
  return views;
}

// Whether the catalog's note says the header is blank.
bool BlankHeaderNoted(const kc::CatalogListing& listing) {
  return !listing.Files().empty() && listing.Files()[0].cells[ti::kCommentsColumn] == ti::kBlankHeaderText;
}

int Report(const TiCatalogArgs& cmd, kc::CatalogResult result, const kc::CatalogListing& listing,
           const std::vector<DirectoryView>& views, std::ostream& err) {
  const std::string what =
      cmd.driveName.empty() ? "'" + cmd.file + "'" : "the disk in " + cmd.driveName;
  if (result == kc::CatalogResult::DamagedHeader)
    err << "sectorix: the volume header of " << what
        << (BlankHeaderNoted(listing) ? " is blank" : " is damaged") << "; it lists no files\n";
  bool complete = result == kc::CatalogResult::Listed;
  for (const DirectoryView& v : views) {
    if (v.complete) continue;
    complete = false;
    err << "sectorix: the files of " << Printable(v.name) << " on " << what
        << " end where a sector cannot be read\n";
  }
  return complete ? kExitOk : kExitFailed;
}

int Finish(const TiCatalogArgs& cmd, kc::CatalogResult result, kc::Catalog& catalog,
           kc::CatalogListing& listing, std::ostream& out, std::ostream& err) {
  std::vector<DirectoryView> views;
  if (result == kc::CatalogResult::Listed || result == kc::CatalogResult::Cut)
    views = AllDirectories(catalog, listing, result == kc::CatalogResult::Listed);
  if (cmd.json)
    PrintJson(out, cmd, listing, views);
  else
    PrintText(out, listing, views);
  return Report(cmd, result, listing, views, err);
}

}  // namespace

int RunTiCatalog(const TiCatalogArgs& cmd, std::ostream& out, std::ostream& err) {
  kc::CatalogListing listing;
  if (!cmd.driveName.empty()) {
    if (DriveIsEmpty(DevicePath(cmd.driveName))) {
      err << "sectorix: drive " << cmd.driveName << " has no disk, or is not ready\n";
      return kExitFailed;
    }
    kc::DriveLayer layer(listing);
    kc::CachedDiskSectors sectors(layer);
    kc::Catalog catalog(sectors, listing);
    const int code = Finish(cmd, kc::CatalogDrive(layer, cmd.driveName, catalog), catalog, listing,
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
  kc::ImageFileSectors image(cmd.file);
  kc::Catalog catalog(image, listing);
  return Finish(cmd, kc::CatalogImage(image, listing, catalog), catalog, listing, out, err);
}

namespace {

// A drive that is not there, or a driver that cannot read TI disks, said as
// the other commands say it.
std::optional<int> NoTiDrive(Env& env, const std::string& driveName) {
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
  auto args = std::make_shared<TiCatalogArgs>();
  auto source = std::make_shared<std::string>();
  AddFileArg(app, "SOURCE", *source, "a drive (A: or B:), else a V9T9 image file");
  app.add_flag("--json", args->json, "the listing as JSON");
  return [args, source](Env& env) {
    // A drive, else the image file of that name.
    if (ParseDriveLetter(*source)) {
      args->driveName = DriveName(*source);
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
