// The verbs of sectorix-drive, one file each (cli/drive/<name>.cpp): the
// name, the lines of the usage text, and the function that does it.
#pragma once

#include <string>
#include <string_view>

#include "cli/drive/context.h"

namespace sx::cli::drive {

struct Verb {
  std::string_view name;
  const char* usage;  // whole lines
  int (*run)(Context& c);
};

extern const Verb kStatus;
extern const Verb kInsert;
extern const Verb kEject;
extern const Verb kBlank;
extern const Verb kNew;
extern const Verb kExport;
extern const Verb kDriver;
extern const Verb kDrive;
extern const Verb kFault;
extern const Verb kIdentify;
extern const Verb kFormats;

// Every verb's lines in order, between a heading and a note on identifiers.
std::string UsageText();

}  // namespace sx::cli::drive
