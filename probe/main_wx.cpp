// sectorix-ver: a hidden window that runs the check once it is loaded,
// shows at most one message box and closes, which ends the program.
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/wx.h>

#include "probe/probe.h"

#ifndef _WIN32
#include "emulator/install.h"
#endif

namespace {

class ProbeApp final : public wxApp {
 public:
  bool OnInit() override {
#ifndef _WIN32
    sx::emulator::InstallEmulatedDrives();
#endif
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(sx::probe::kProbeCaption));
    // Never shown: the message box is the only thing the user sees.
    CallAfter([frame] {
      sx::probe::RunProbe([](const std::string& caption, const std::string& text) {
        wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxICON_NONE,
                     nullptr);
      });
      frame->Destroy();
    });
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(ProbeApp);
