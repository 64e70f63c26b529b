// What a user's clicks send to kestre's main window in the GUI tests, and
// the idle time the toolkit takes after them.
#pragma once

#include "kestre/form1.h"

#include <wx/app.h>
#include <wx/toolbar.h>

namespace sx::kestre::test {

inline void Idle() {
  wxTheApp->ProcessPendingEvents();
  wxTheApp->ProcessIdle();
}

inline void ClickTool(Form1& form, MainCommand command) {
  wxCommandEvent e(wxEVT_TOOL, ToolId(command));
  form.GetToolBar()->ProcessWindowEvent(e);
  Idle();
}

inline void ClickMenu(Form1& form, MainCommand command) {
  wxCommandEvent e(wxEVT_MENU, MenuId(command));
  form.ProcessWindowEvent(e);
  Idle();
}

}  // namespace sx::kestre::test
