/*
 * Defines the welcome text and joins the wizard's title to the program's version for display and
 * for map files.
 */
#include "wizard/notices.h"

#include "app/contact.h"

namespace sx::wizard {

// The extern declaration in the header gives this const pointer external linkage; without it, the
// name would be local to this source file.
const char* const kIntroText =
    "Welcome to Sectorix.\n"
    "\n"
    "• The Sectorix driver replaces the \"FLOPPY DISK DRIVE\" driver - NOT\n"
    "the \"Floppy disk controller\" - YOU HAVE BEEN WARNED.\n"
    "\n"
    "• The Corvane driver replaces the \"Floppy disk controller\" if you\n"
    "need to use the TRS-80 or TI-99/4A formats.\n"
    "\n"
    "• ANTI-VIRUS SOFTWARE CAN INTERFERE WITH THIS PROGRAM.\n"
    "\n"
    "• WINDOWS EXPLORER will interfere with this program if the floppy\n"
    "drive is selected.\n"
    "\n"
    "If you have problems, TURN OFF YOUR ANTI-VIRUS SOFTWARE, or,\n"
    "at least, TURN OFF REMOVABLE MEDIA SCANNING, and close all\n"
    "Windows Explorer windows.\n";

std::string WizardVersion() { return std::string(kWizardTitle) + " " + app::kVersion; }

std::string MapProgramLine() { return std::string(kWizardTitle) + " " + app::VersionLine(); }

}  // namespace sx::wizard
