// sectorix-ver's check: asks the driver on drive A: for its version and
// decides which message, if any, the user sees. Kept apart from the window
// so that it runs without a display.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sx::probe {

inline constexpr const char* kProbeCaption = "Check Sectorix Driver version";

enum class ProbeOutcome { Current, NotInstalled, Old };

// The version request on "\\.\A:" (always A:), on a handle opened for it;
// 0 when the drive cannot be opened or the request fails.
std::uint32_t ReadDriverVersion();

// Current from the driver's minimum version on (it knows the TI-99/4A formats).
ProbeOutcome Judge(std::uint32_t version);
// The message for `version`; nothing when the driver is new enough.
// Lines end with carriage return and line feed.
std::optional<std::string> ProbeMessage(std::uint32_t version);

// The whole check: `show` gets the caption and text of the one message,
// or is not called at all.
void RunProbe(const std::function<void(const std::string& caption, const std::string& text)>& show);

}  // namespace sx::probe
