// Texts and boxes of the wizard that more than one page or the start-up
// routine shows.
#pragma once

#include <string>

namespace sx::wizard {

inline constexpr const char* kWizardTitle = "Sectorix Wizard";

inline constexpr const char* kIntroCaption = "Welcome to Sectorix";
extern const char* const kIntroText;

// "read", "write", "format", "test".
std::string OperationWord(int function);

}  // namespace sx::wizard
