// Which formats the driver offers and accepts in a given state, and which
// of them it finds on a medium.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "emulator/medium.h"
#include "emulator/physical_formats.h"

namespace sx::emulator {

struct FormatRules {
  DriveKind kind = DriveKind::k35HD;
  bool driverInstalled = true;
  bool extendedAccess = false;
  std::uint32_t driverVersion = 0;
  // Extended access begun by the TI manager: of the formats a disk fits,
  // the TI-99/4A ones come first.
  bool preferTi = false;
};

// Whether the driver reports and accepts `format` under `rules`: the drive
// must handle it; extended formats need the driver and extended access, and
// the TI-99/4A ones a driver build that has them.
bool FormatAllowed(const FormatRules& rules, const PhysicalFormat& format);
// The media-types reply: every allowed format, in identifier order.
std::vector<PhysicalFormat> AllowedFormats(const FormatRules& rules);

// 250 and 300 kbit/s are the same double-density disk, read in 300 and
// 360 rpm drives.
bool SameDensity(DataRate a, DataRate b);

// Whether the tracks of `medium` are laid out as `format` lays them: the
// sectors of the first and last cylinder (every head of the format) carry the
// format's numbers and size, at its density and encoding, and the medium has
// no cylinders or heads beyond the format's. The cylinders are sought where
// a drive of `kind` finds them: a double-stepped format's last one at twice
// its number in a 3.5" drive.
bool MediumMatches(const Medium& medium, const PhysicalFormat& format,
                   DriveKind kind = DriveKind::k35HD);

// The allowed format the driver reports for `medium`: the medium's own format
// when it is allowed and matches, else the first allowed format that
// matches (a TI-99/4A one first when the rules prefer them). Nothing for a blank medium or one no allowed format fits.
std::optional<PhysicalFormat> IdentifyMedium(const Medium& medium, const FormatRules& rules);

// The uniform custom format (identifier 0x0F10FFFF) a driver works out from a
// disk no catalog format fits: every track of the disk formatted alike (one
// density and encoding, the same count of sectors of one size, numbered
// consecutively from the same first number) and readable by a drive of
// `kind`. A 40-track disk in an 80-track drive is double-stepped. Nothing
// for a blank disk or one whose tracks differ.
std::optional<PhysicalFormat> DeduceUniformFormat(const Medium& medium, DriveKind kind);

// One read of a track's sector IDs that identifying a disk implies, at head
// position `position` with head `head`. `found`: the controller's setting
// reads the track; a read that finds nothing gives up after two index pulses.
struct IdRead {
  unsigned position = 0;
  std::uint8_t head = 0;
  bool found = true;
};

// The ID reads a driver makes to identify `medium` in a drive of
// `rules.kind`: on cylinder 0, head 0, one at each density and encoding the
// allowed formats use (in their order) until one finds the track; then every
// other head of cylinder 0 and every head of the last cylinder of `found`,
// the format identified. With nothing found, `deducing` (working out a
// uniform format) reads every track of the disk.
std::vector<IdRead> IdentificationReads(const Medium& medium, const FormatRules& rules,
                                        const PhysicalFormat* found, bool deducing);

}  // namespace sx::emulator
