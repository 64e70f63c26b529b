#include "kestre/program_actions.h"

#include "kestre/form1.h"
#include "kestre/main_transfers.h"
#include "kestre/mender_window.h"

namespace sx::kestre {

MainActions ProgramActions(Form1& form) {
  // diskRead, diskWrite, diskFormat: the transfers and the formatter window.
  MainActions actions = TransferActions(form.Logic());
  actions.changeGeometry = [&form](MainLogic&, const ImageSelection& chosen) {
    OpenImageMender(&form, chosen);
  };
  return actions;
}

}  // namespace sx::kestre
