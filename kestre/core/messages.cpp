#include "kestre/core/messages.h"

#include "driver/requests.h"
#include "platform/device_io.h"
#include "ui/ui.h"

namespace sx::kestre {

void ShowPlain(const std::string& text, ui::Parent parent) {
  ui::MessageBox box;
  box.caption = kProgramTitle;
  box.text = text;
  box.parent = parent;
  ui::Current().ShowMessage(box);
}

bool ShowLastErrorText(bool warnings) {
  if (platform::Io().GetLastError() == 0) return false;
  // Room for 256 characters and the terminator.
  if (warnings) ShowPlain(driver::SystemErrorString(257));
  return true;
}

}  // namespace sx::kestre
