// The transfer engine's questions and progress line in the console's terms:
// what to answer instead of what to click, commands instead of the wizard's
// menus, and the cylinder, head and bytes moved beside the bar.
#pragma once

#include "formats/transfer.h"

namespace sx::cli {

class ConsoleTexts final : public formats::TransferTexts {
 public:
  std::string MediaQuestion(const formats::TransferJob& job) const override;
  std::string AccessQuestion(const formats::TransferJob& job,
                             const std::string& statusText) const override;
  std::string ProgressLine(const formats::TransferJob& job,
                           const formats::TransferPoint& point) const override;
};

inline constexpr const char* kRetryAnswer = "Answer ok to try again, or cancel to stop.";

}  // namespace sx::cli
