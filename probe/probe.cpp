/*
 * Asks the driver of drive A: for its version number and turns it into at most one message.
 * RunProbe chains the steps: the number goes to ProbeMessage, which has Judge sort it and builds
 * the text, and the caller's callback shows the result. A failure to open or to ask travels as the
 * number 0, so it needs no error path of its own.
 */
#include "probe/probe.h"

#include "driver/client.h"

namespace sx::probe {
namespace {

constexpr const char* kNotInstalledLines[] = {
    "We've got a problem here: Sectorix drivers haven't been installed!",
    "",
    "If you want to read, write, format a real TI floppy disk under Windows XP, Vista, 7",
    "with this version of Kestre, you have to install the Sectorix drivers, 2.2c or above .",
    "",
    "Please go to the 'Sectorix' folder in the 'Kestre' directory and read the ",
    "'Sectorix User Guide with Pictures - 2009-08-26.pdf' file on how to install",
    "the drivers. ",
    "",
    "1) - Go to Windows 'Device Manager', 'Floppy disk drives' section and install the ",
    "'Floppy disk drive' driver using the 'Sectorix.inf' file of Sectorix.",
    "",
    "2) - Next, if you plan to use High Density formats, i.e. 1.440 MB TI formats, ",
    "go to 'Device Manager', 'Floppy disk controllers' section and install the ",
    "'Floppy disk controller' driver using the 'Corvane.inf' file of Sectorix.",
    "",
    "Kestre loading won't stop now, but you know there are limits to what you ",
    "will be able do with it.",
};

constexpr const char* kLineBreak = "\r\n";

}  // namespace

std::uint32_t ReadDriverVersion() {
  driver::Client drive(platform::DevicePath('A'));
  if (!drive.Open(driver::OpenMode::Query)) return 0;
  const std::optional<driver::DriverVersion> version = drive.Version();
  return version ? version->value : 0;
}

ProbeOutcome Judge(std::uint32_t version) {
  if (driver::DriverVersion{version} >= driver::kMinimumDriverVersion) return ProbeOutcome::Current;
  // Zero is told apart before Old, or a drive that gave no version would be reported as having an
  // incorrect one.
  if (version == 0) return ProbeOutcome::NotInstalled;
  return ProbeOutcome::Old;
}

std::optional<std::string> ProbeMessage(std::uint32_t version) {
  switch (Judge(version)) {
    case ProbeOutcome::Current:
      return std::nullopt;
    case ProbeOutcome::NotInstalled: {
      std::string text;
      // The parentheses make both appends act on `text` itself. An empty entry becomes a blank
      // line, and the last line gets its line break too.
      for (const char* line : kNotInstalledLines) (text += line) += kLineBreak;
      return text;
    }
    case ProbeOutcome::Old:
      break;
  }
  return std::string("We've got a problem here: Sectorix driver incorrect version!") + kLineBreak +
         kLineBreak + "Version of current Sectorix driver:       " + driver::HexText(version) +
         kLineBreak + "Lowest allowed Sectorix driver for TI: " +
         driver::HexText(driver::kMinimumDriverVersion.value);
}

void RunProbe(const std::function<void(const std::string&, const std::string&)>& show) {
  // The caption is a temporary string and the text ends with this statement, so `show` must copy
  // what it wants to keep.
  if (const std::optional<std::string> text = ProbeMessage(ReadDriverVersion())) show(kProbeCaption, *text);
}

}  // namespace sx::probe
