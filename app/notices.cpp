/*
 * The message is put together from the contact settings on each call, so a change there reaches
 * the refusal box without touching this code.
 */
#include "app/notices.h"

#include "app/contact.h"
#include "ui/ui.h"

namespace sx::app {

std::string NotAvailableText() {
  return std::string("Sorry - this function is not currently available.\n\n"
                     "Please get an update from:\n- ") +
         kMakerWebAddress + ", or\n- " + kMakerWebAddress + ", or\n- " + kSupportEmail;
}

void ShowNotAvailableNotice() {
  ui::Refusal(kNotAvailableCaption, NotAvailableText(), ui::Parent::None());
}

}  // namespace sx::app
