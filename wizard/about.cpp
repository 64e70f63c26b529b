/*
 * Puts together the text of the About box as plain strings: a heading that starts with the
 * wizard's version, and a fixed list of lines with the contact constants filled in.
 */
#include "wizard/about.h"

#include "app/contact.h"
#include "wizard/notices.h"

namespace sx::wizard {

std::string AboutHeading() {
  std::string heading = WizardVersion();
  if (*app::kBuildId) heading += std::string("\nBuild ID: ") + app::kBuildId;
  return heading;
}

std::vector<std::string> AboutLines() {
  return {"GUI API: Windows (Win32)",
          "OS: Windows",
          "",
          std::string("Download from: ") + app::kMakerWebAddress,
          std::string("Contact: ") + app::kSupportEmail,
          std::string("More information at: ") + app::kMakerWebAddress,
          "",
          "Useful? PLEASE DONATE using PayPal to:",
          app::kDonationEmail};
}

}  // namespace sx::wizard
