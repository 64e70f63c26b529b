// The verbs of sectorix-drive, one file each (cli/drive/<name>.cpp): the
// name, its line in the list of verbs, the example its help ends with, and
// the function that gives it its options and returns what runs it.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>

#include "cli/command_line.h"
#include "cli/drive/context.h"
#include "ui/printable.h"

namespace sx::cli::drive {

using VerbRun = std::function<int(Context& c)>;

struct Verb {
  const char* name;
  const char* summary;
  const char* example;
  // Adds the options to `app`, bound to what the runner returned reads.
  VerbRun (*define)(CLI::App& app);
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

// A yes-or-no option such as --write-protect.
CLI::Option* AddYesNo(CLI::App& app, const std::string& name, std::string& value,
                      const std::string& help);
// A format identifier such as --format, hexadecimal or decimal.
CLI::Option* AddFormat(CLI::App& app, std::string& value, const std::string& help);

}  // namespace sx::cli::drive
