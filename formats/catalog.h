// The format catalog: names and notes for every format identifier, the rows
// of a format list, and the texts derived from a geometry. The driver owns
// every physical description; the catalog only names what the driver reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "driver/requests.h"
#include "formats/ids.h"
#include "platform/win32_types.h"

namespace sx::formats {

// The uniform format the driver works out from the disk in the drive.
inline constexpr std::uint32_t CustomFormat = driver::kCustomFormat;
static_assert(CustomFormat == kCustom);
static_assert(driver::kSectorListFormat == kDos800);

// ---- Name table -----------------------------------------------------------

// The ordered names of an identifier; never empty. An identifier the catalog
// does not know (0 included) is the single name "Unknown". The views point
// into static storage.
std::span<const std::string_view> FormatNames(std::uint32_t identifier);
// Every identifier the catalog names, ascending.
std::span<const std::uint32_t> CatalogIdentifiers();

// The short name command lines know a format by ("dos-1440", "ti-dsdd-40");
// empty for an identifier the catalog does not name.
std::string_view FormatKey(std::uint32_t identifier);
// The identifier of a short name; none for a name the catalog lacks.
std::optional<std::uint32_t> FormatWithKey(std::string_view key);
// The shape the driver gives the format, for what is worked out without a
// drive (listings, image conversions); a drive's own report comes first
// wherever there is one. None where the format has no shape of its own (the
// custom format, the standard media types that are not floppies).
std::optional<DISK_GEOMETRY> CatalogGeometry(std::uint32_t identifier);

// ---- Per-format notes -----------------------------------------------------

// True only for driver::kSectorListFormat, formatted with its own sector
// order instead of the driver's.
bool HasExplicitSectorOrder(std::uint32_t identifier);
// Shown before a format that needs the Corvane controller driver is used.
struct FormatNotice {
  std::string_view title;
  std::string_view text;  // UTF-8; converted where it is shown
};
// Null when the format needs no notice.
const FormatNotice* FormatNoticeFor(std::uint32_t identifier);

// The question asked before a disk is physically formatted.
extern const char* const kFormatConfirmText;

// ---- Geometry -------------------------------------------------------------

// Bytes per track is 32-bit and tracks are kept in 32 bits, as the session
// and the layouts count them; the total is 64-bit.
std::uint32_t BytesPerTrack(const DISK_GEOMETRY& g);
std::uint32_t TrackCount(const DISK_GEOMETRY& g);
std::uint64_t BytesPerCylinder(const DISK_GEOMETRY& g);
std::uint64_t TotalBytes(const DISK_GEOMETRY& g);

// "80/2/18x512".
std::string GeometryText(const DISK_GEOMETRY& g);
// The geometry such a text gives (numbers decimal, or hexadecimal after
// "0x"), with its MediaType 0; nothing for a text that is none or a size no
// floppy has (cylinders 1 to 255, heads 1 or 2, sectors 1 to 255, sectors of
// 1 to 16384 bytes).
std::optional<DISK_GEOMETRY> ParseGeometryText(std::string_view text);
// "1000 bytes", "90kB", "250.25kB", "1024MB", "1024GB".
std::string SizeText(std::uint64_t bytes);
// "80/2/18x512 (DOS 1.44MB) 1440kB", or "... (Unknown size)" when the total
// is 0; empty for an empty name.
std::string FormatDescription(const DISK_GEOMETRY& g, std::string_view name);
// FormatDescription under name `nameIndex` of the geometry's identifier;
// empty past the last name.
std::string FormatDescriptionAt(const DISK_GEOMETRY& g, std::size_t nameIndex);

// ---- Format lists ---------------------------------------------------------

// One selectable row of a format list.
struct FormatEntry {
  std::string text;
  std::uint32_t identifier = 0;
  // Position of the row's name in FormatNames(identifier); stored with the
  // selection.
  std::uint32_t nameIndex = 0;
  // The driver's record for the format; none for a name-only row.
  std::optional<DISK_GEOMETRY> geometry;
};

using FormatList = std::vector<FormatEntry>;

// The formats the driver reports for the drive at `devicePath`, in the
// driver's order, with extended access held for the query under the
// caller's `clientTag`. Empty when the drive cannot be opened or the driver
// does not answer.
std::vector<DISK_GEOMETRY> QueryDriveFormats(const std::string& devicePath,
                                             std::uint32_t clientTag);

// One row per geometry and name, with the geometry copied; returns the rows
// appended.
std::size_t AddDriveEntries(FormatList& list, std::span<const DISK_GEOMETRY> geometries);
// One row per name of `identifier`, text the bare name, no geometry; returns
// the rows appended.
std::size_t AddNameOnlyEntries(FormatList& list, std::uint32_t identifier);

// The family filter of the format page. An item's word is its text after
// the first blank ("all" has none and keeps everything); a row stays when its
// text contains the word, case-sensitive, anywhere.
class NameFilter {
 public:
  // "all", then "only TI-99/4A", "only Ensoniq", ... in the page's order.
  static std::span<const std::string_view> Items();

  explicit NameFilter(std::string_view item);

  const std::string& Word() const { return word_; }
  bool Keeps(std::string_view rowText) const;

 private:
  std::string word_;
};

}  // namespace sx::formats
