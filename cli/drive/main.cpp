#include <iostream>
#include <string>
#include <vector>

#include "cli/drive/drive_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return sx::cli::RunDriveTool(args, std::cout, std::cerr);
}
