/*
 * Takes a drive or an image file from opening to a filled catalog and turns the way it ended into
 * a CatalogResult. For a drive, DriveLayer reads and parses the header and shows the drive and
 * volume rows; for an image, CatalogImage does that work itself and there is no drive row. Both
 * end in Catalog::ListVolume, or in NoteDamagedHeader when the header does not parse.
 */
#include "ti99/disk_catalog.h"

#include "ti99/messages.h"

namespace sx::ti99 {

CatalogResult CatalogDrive(DriveLayer& layer, std::string_view drive, Catalog& catalog) {
  const std::string path = layer.DevicePath(drive);
  if (!layer.EnableExtendedDriver(path)) return CatalogResult::Refused;
  if (!layer.OpenTiDisk(path, OpenMode::Catalog, true)) {
    // A header that was read but not parsed marks a TI disk with a damaged header; other failures
    // end before that point.
    if (!layer.HeaderRead() || layer.VolumeParsed()) return CatalogResult::Refused;
    catalog.NoteDamagedHeader(layer.DiskHeader());
    return CatalogResult::DamagedHeader;
  }
  return catalog.ListVolume(layer.DiskHeader()) ? CatalogResult::Listed : CatalogResult::Cut;
}

CatalogResult CatalogImage(ImageFileSectors& image, CatalogListing& listing, Catalog& catalog) {
  listing.ClearLists();
  if (!image.Open()) {
    ShowLastErrorText(true);
    return CatalogResult::Refused;
  }
  Sector header;
  if (!image.ReadSector(0, header)) {
    ShowPlain(kImageTooShortText);
    return CatalogResult::Refused;
  }
  // The mark is what tells an image file from any other file.
  if (!HasDiskMark(header)) {
    ShowPlain(kNotV9T9Text);
    return CatalogResult::Refused;
  }
  std::optional<VolumeInfo> volume = ParseVolumeHeader(header, kSectorBytes);
  if (!volume) {
    catalog.NoteDamagedHeader(header);
    return CatalogResult::DamagedHeader;
  }
  Sector index{};
  // With a zeroed index the volume row can still be shown; ListVolume reads sector 1 again and
  // notes the failure in the list.
  if (!image.ReadSector(1, index)) index.fill(0);
  volume->files = CountDirectoryEntries(index);
  listing.ShowVolumeInfo(*volume);
  return catalog.ListVolume(header) ? CatalogResult::Listed : CatalogResult::Cut;
}

}  // namespace sx::ti99
