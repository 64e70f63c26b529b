#include "ti99/messages.h"

#include "driver/requests.h"
#include "platform/device_io.h"
#include "ui/ui.h"

namespace sx::ti99 {

void ShowPlain(const std::string& text, ui::Parent parent) {
  ShowTitled(kProgramTitle, text, ui::Buttons::Ok, parent);
}

ui::Answer ShowTitled(const std::string& caption, const std::string& text, ui::Buttons buttons,
                      ui::Parent parent) {
  ui::MessageBox box;
  box.caption = caption;
  box.text = text;
  box.buttons = buttons;
  box.parent = parent;
  return ui::Current().ShowMessage(box);
}

std::string JoinLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  bool first = true;
  for (std::string_view line : lines) {
    if (!first) text += kLineBreak;
    text += line;
    first = false;
  }
  return text;
}

bool ShowLastErrorText(bool warnings, const std::string& file) {
  if (platform::Io().GetLastError() == 0) return false;
  // Room for 256 characters and the terminator; the file named, when it is
  // one, since the system's text alone reads as the floppy's.
  const std::string text = driver::SystemErrorString(257);
  if (warnings) ShowPlain(file.empty() ? text : file + ": " + text);
  return true;
}

}  // namespace sx::ti99
