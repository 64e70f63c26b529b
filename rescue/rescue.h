// Rescue reads: a disk read into an image file over as many runs as it
// takes, never losing a sector once read. Every sector's state and the
// reads it took go into a map file (rescue_map.h), replaced after every
// track. The first pass over a track reads it whole, and sector by sector
// when that fails; each later pass, in the same run or a later one, reads
// only the sectors not yet good, each with its retries, and writes only them
// into the image: a sector read good is never read or written again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "formats/layouts.h"
#include "rescue/held_drive.h"
#include "rescue/rescue_map.h"
#include "ui/ui.h"

namespace sx::rescue {

struct RescueJob {
  DriveTarget drive;
  formats::LayoutChoice layout;
  std::string imageFile;
  std::string mapFile;
  // Passes over what is left in this run; a later run goes on from the map.
  unsigned passes = 1;
  // Further reads of a sector an earlier pass could not read, in each pass.
  unsigned retries = 2;
  // Before each of those reads, send the heads to track 0 and back: a
  // marginal sector may read when the heads come at it afresh.
  bool reseek = false;
  // A later run checks that the disk reads as the image has it, and stops
  // when it does not; this goes on with the disk in the drive regardless.
  bool otherDisk = false;
  ui::Parent parent;
  // Given the map once the run has it and after every pass, so that a
  // picture of it can follow a long rescue.
  std::function<void(const RescueMap&)> afterPass;
};

enum class RescueOutcome {
  AllGood,     // every sector the layout keeps is read and in the image
  SomeRemain,  // some could not be read (yet)
  Stopped,     // the user stopped it; the map holds every track finished
  Failed,      // the drive, the files or the map would not do
};

struct RescueResult {
  RescueOutcome outcome = RescueOutcome::Failed;
  std::string failure;  // what went wrong, when it failed
  RescueMap map;               // as the run left it
  std::uint32_t readGood = 0;  // sectors this run read good
};

// Runs the job through ui::Current(): a progress window per pass, which the
// user may stop between tracks. Shows nothing else; the caller tells the
// outcome.
RescueResult RunRescue(const RescueJob& job);

// "2876 of 2880 sectors read good, 4 unreadable." and, for every track with
// unreadable sectors, a line naming them (counted from 1 in the track).
std::string RescueSummary(const RescueMap& map);

}  // namespace sx::rescue
