/*
 * Checks the whole text and the caption of the notice for an unavailable function against fixed
 * wording.
 */
#include "app/notices.h"

#include <gtest/gtest.h>

#include <string>

#include "app/contact.h"

namespace sx::app {
namespace {

TEST(NotAvailableNoticeTest, LineByLineWithTheContactSettingsAndNoFinalLineBreak) {
  const std::string web = kMakerWebAddress;
  // The web address is expected on two lines alike, with the support address on the third.
  EXPECT_EQ(NotAvailableText(), "Sorry - this function is not currently available.\n"
                                "\n"
                                "Please get an update from:\n"
                                "- " + web + ", or\n"
                                "- " + web + ", or\n"
                                "- " + std::string(kSupportEmail));
  EXPECT_STREQ(kNotAvailableCaption, "Invalid Function");
}

}  // namespace
}  // namespace sx::app
