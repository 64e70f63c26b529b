/*
 * Turns the wizard's command line into settings by way of wxCmdLineParser. While the parse runs,
 * the wxWidgets message output is replaced by an object that gathers the text, so help and errors
 * come back in the result. The settings are touched only after a parse that returned 0.
 */
#include "wizard/command_line.h"

#include "wizard/notices.h"

#include <wx/cmdline.h>
#include <wx/msgout.h>

namespace sx::wizard {
namespace {

// Collects what the parser prints, so the caller decides where it is shown.
class CapturedOutput final : public wxMessageOutput {
 public:
  // Installs itself and keeps the output it displaced, which the destructor puts back; nested
  // objects must therefore end in the reverse order of their creation.
  CapturedOutput() : previous_(wxMessageOutput::Set(this)) {}
  ~CapturedOutput() override { wxMessageOutput::Set(previous_); }
  void Output(const wxString& str) override { text_ += str; }
  const wxString& Text() const { return text_; }

 private:
  wxMessageOutput* previous_;
  wxString text_;
};

const wxCmdLineEntryDesc kSwitches[] = {
    {wxCMD_LINE_SWITCH, "?", nullptr, "Help", wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, "h", "help", "Help", wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, "W", "formatwarn", "Warn before formatting", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "w", "nowarn", "Disable warning before formatting", wxCMD_LINE_VAL_NONE,
     0},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0},
};

}  // namespace

std::string CommandLineLogo() {
  return WizardVersion() +
         "\n"
         "Reads, writes and formats the floppy disks of other machines.\n"
         "\n"
         "Note that these settings affect all subsequent sessions.\n";
}

CommandLineResult ParseCommandLine(const std::vector<std::string>& args, WizardSettings& settings) {
  std::vector<std::string> words = args;
  if (words.empty()) words.push_back("sectorix-wizard");
  std::vector<char*> argv;
  // The pointers lead into the strings of `words`, which must stay unchanged while `argv` is in
  // use.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  CommandLineResult result;
  CapturedOutput output;
  wxCmdLineParser parser(kSwitches);
  // The count leaves out the closing null pointer.
  parser.SetCmdLine(static_cast<int>(words.size()), argv.data());
  parser.SetLogo(wxString::FromUTF8(CommandLineLogo()));
  const int rc = parser.Parse(true);
  result.output = output.Text().utf8_string();
  if (rc != 0) {
    result.run = false;
    return result;
  }
  if (parser.Found("nowarn")) settings.displayFormatWarning = false;
  if (parser.Found("formatwarn")) settings.displayFormatWarning = true;
  return result;
}

}  // namespace sx::wizard
