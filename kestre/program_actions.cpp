#include "kestre/program_actions.h"

#include "kestre/form1.h"
#include "kestre/mender_window.h"

namespace sx::kestre {

MainActions ProgramActions(Form1& form) {
  MainActions actions;
  // diskRead, diskWrite: the TI disk read and write.
  // diskFormat: the formatter window, with Form1 as its parent.
  actions.changeGeometry = [&form](MainLogic&, const ImageSelection& chosen) {
    OpenImageMender(&form, chosen);
  };
  return actions;
}

}  // namespace sx::kestre
