// The formatter's work: a TI floppy formatted track by track through the
// driver in the format the choices come to, then a fresh header and empty
// root written and, when asked, every track read back. The window shows
// the choices and the display below and hands in the user's actions.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kestre/core/formatter_choices.h"
#include "kestre/core/image_info.h"
#include "kestre/core/ti99_names.h"
#include "ti99/drive_layer.h"

namespace sx::kestre {

inline constexpr char kCurrentTrackLabel[] = "Current Track:";
inline constexpr char kVerifyingLabel[] = "Verifying:";
inline constexpr char kDoneText[] = "Done";

// The lines shown when a track cannot be read back or written; the writes
// of an image show them too.
std::string BadTrackText();

// What the formatter window shows of a run.
struct FormatterDisplay {
  std::string progressLabel = kCurrentTrackLabel;
  bool progressShown = false;  // the label and the current track box
  std::string currentTrack;
  bool abortShown = false;
  std::string errors;
  bool errorsShown = false;
  bool running = false;  // a run is under way: its controls wait for it
};

// The window, as the formatter's work sees it.
class FormatterView {
 public:
  virtual ~FormatterView() = default;
  virtual void ShowWindow() = 0;
  // The choices or the display changed.
  virtual void Refresh() = 0;
  virtual void BringForward() = 0;
  // Lets the window process pending events, the point where Abort is seen.
  virtual void ProcessEvents() = 0;
};

class Formatter {
 public:
  // `selectedDrive` is the program's drive text, which the drive options set
  // and which a run formats.
  Formatter(DriveLayer& layer, std::string& selectedDrive, FormatterView& view);

  const FormatterChoices& Choices() const { return choices_; }
  const FormatterDisplay& Display() const { return display_; }

  // The user's changes of the choices; false for what the window cannot offer.
  bool Select(FormatterList list, int position);
  bool SelectDrive(int option);
  // See FormatterChoices::OnDriveChosen.
  void OnDriveChosen(std::function<void()> chosen) { choices_.OnDriveChosen(std::move(chosen)); }
  void SetDiskName(const std::string& name);

  // As the window loads: the progress hidden and the choices read from
  // `paramsPath` (FormatParms.ini), where they are saved again on Close.
  void Load(const std::string& paramsPath);
  // As the window closes: the choices saved unless the program was started
  // with a command line.
  void Close(bool commandLine);

  // "Start Formatting": FormatDisk on the program's drive with the current
  // choices, then "Done". False too when a run is under way already.
  bool GoFormat();
  // "Abort".
  void Abort() { layer_.RequestAbort(); }
  // Shows the window set to format a floppy in `drive` for `image`.
  void PresetFormatter(const std::string& drive, const ImageInfo& image);

  // The run and its steps.
  bool FormatDisk(const std::string& drive, const FormatParams& params);
  bool BeginFormatting(const std::string& drive, std::uint32_t identifier);
  bool FormatTracks(const std::string& drive, const FormatParams& params);
  bool FormatOneTrack(std::uint32_t identifier, std::uint32_t firstCylinder,
                      std::uint32_t lastCylinder, std::uint32_t firstHead, std::uint32_t lastHead);
  bool EndFormatting(const std::string& drive);
  bool InitialiseAndVerify(const std::string& drive, const FormatParams& params);

 private:
  bool OpenFormatHandle(const std::string& path);
  void CloseFormatHandle();
  // The driver's format and time switch put back as they were before.
  void RestoreDriverSwitches(const std::string& path);
  bool FormatFailed(const std::string& path);
  // True when the user confirms the abort that was asked for; a Cancel
  // clears the request.
  bool AbortConfirmed(const std::string& question);
  bool WriteHeaderAndRoot(const FormatParams& params);
  bool VerifyTracks(const FormatParams& params);
  void SetCurrentTrack(const std::string& text);
  void Update() { view_.Refresh(); }

  DriveLayer& layer_;
  FormatterView& view_;
  std::string& selectedDrive_;
  FormatterChoices choices_;
  FormatterDisplay display_;
  std::string paramsPath_;
};

}  // namespace sx::kestre
