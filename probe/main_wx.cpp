// sectorix-ver: a hidden window that runs the check once it is loaded,
// shows at most one message box and closes, which ends the program.
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/wx.h>

#include "platform/device_io.h"
#include "probe/probe.h"
#include "ui/last_resort.h"

#if defined(SECTORIX_KERNEL_DRIVES)
#include "kernelfd/install.h"
#elif defined(SECTORIX_EMULATED_DRIVES)
#include "emulator/install.h"
#endif

namespace {

class ProbeApp final : public wxApp {
 public:
  bool OnInit() override {
#if defined(SECTORIX_KERNEL_DRIVES)
    sx::kernelfd::InstallDrives();
#elif defined(SECTORIX_EMULATED_DRIVES)
    sx::emulator::InstallEmulatedDrives();
#endif
    sx::platform::QuietDriveErrors();
    auto* frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(sx::probe::kProbeCaption));
    // Never shown: the message box is the only thing the user sees.
    CallAfter([this, frame] {
      try {
        sx::probe::RunProbe([](const std::string& caption, const std::string& text) {
          wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxICON_NONE,
                       nullptr);
        });
      } catch (...) {
        // Told, not an abort.
        exitCode_ = 1;
        wxMessageBox(wxString::FromUTF8("The check stopped on an unexpected error: " +
                                        sx::ui::UnexpectedFailureText(std::current_exception())),
                     wxString::FromUTF8(sx::probe::kProbeCaption), wxOK | wxICON_ERROR, nullptr);
      }
      frame->Destroy();
    });
    return true;
  }

  int OnRun() override {
    const int code = wxApp::OnRun();
    return exitCode_ != 0 ? exitCode_ : code;
  }

 private:
  int exitCode_ = 0;
};

}  // namespace

wxIMPLEMENT_APP(ProbeApp);
