/*
 * Sets up the standard streams and the console, then runs the drive tool on the arguments, less
 * the program's own name, under a guard reporting to standard error.
 */
#include <iostream>
#include <string>
#include <vector>

#include "cli/drive/drive_tool.h"
#include "platform/file_names.h"
#include "ui/last_resort.h"
#include "ui/safe_output.h"

int main(int argc, char** argv) {
  sx::ui::SafeStandardStreams safeStreams;
  sx::platform::UseUtf8Console();
  std::vector<std::string> args = sx::platform::ProgramArguments(argc, argv);
  if (!args.empty()) args.erase(args.begin());
  return sx::ui::RunGuarded(std::cerr, "sectorix-drive",
                            [&] { return sx::cli::RunDriveTool(args, std::cout, std::cerr); });
}
