#include "kestre/program_actions.h"

#include "kestre/form1.h"

namespace sx::kestre {

MainActions ProgramActions(Form1&) {
  MainActions actions;
  // diskRead, diskWrite: the TI disk read and write.
  // diskFormat: the formatter window, with Form1 as its parent.
  // changeGeometry: the image mender on the chosen images.
  return actions;
}

}  // namespace sx::kestre
