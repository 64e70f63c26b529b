#include <iostream>
#include <string>
#include <vector>

#include "cli/sectorix/sectorix.h"
#include "platform/device_io.h"
#include "platform/file_names.h"
#include "ui/console_ui.h"
#include "ui/last_resort.h"
#include "ui/safe_output.h"

#if defined(SECTORIX_KERNEL_DRIVES)
#include "kernelfd/install.h"
#elif defined(SECTORIX_EMULATED_DRIVES)
#include "emulator/install.h"
#endif

int main(int argc, char** argv) {
#if defined(SECTORIX_KERNEL_DRIVES)
  // The emulated drives, or the real ones through the kernel's floppy driver.
  sx::kernelfd::InstallDrives();
#elif defined(SECTORIX_EMULATED_DRIVES)
  // A build without the floppy driver: the device paths go to the emulated drives.
  sx::emulator::InstallEmulatedDrives();
#endif
  sx::ui::SafeStandardStreams safeStreams;
  // Ctrl-C asks to stop between tracks instead of leaving the drive held.
  sx::ui::ConsoleUi::StopOnSignal stopOnSignal;
  sx::platform::QuietDriveErrors();
  sx::platform::UseUtf8Console();
  std::vector<std::string> args = sx::platform::ProgramArguments(argc, argv);
  if (!args.empty()) args.erase(args.begin());
  return sx::ui::RunGuarded(std::cerr, "sectorix", [&] {
    return sx::cli::Main(args, std::cout, std::cerr, std::cin,
                         sx::ui::ConsoleUi::StandardOptions(sx::ui::AnswerPolicy::Ask));
  });
}
