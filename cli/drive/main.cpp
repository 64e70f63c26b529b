#include <iostream>
#include <string>
#include <vector>

#include "cli/drive/drive_tool.h"
#include "ui/last_resort.h"
#include "ui/safe_output.h"

int main(int argc, char** argv) {
  sx::ui::SafeStandardStreams safeStreams;
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return sx::ui::RunGuarded(std::cerr, "sectorix-drive",
                            [&] { return sx::cli::RunDriveTool(args, std::cout, std::cerr); });
}
