// Lookup over the error table: every system error code the programs know,
// with Windows' name and English text for it.
#pragma once

#include <span>
#include <string_view>

#include "platform/win32_types.h"

namespace sx::platform {

struct ErrorCodeInfo {
  DWORD code;
  std::string_view name;  // "ERROR_CRC"
  std::string_view text;  // "Data error (cyclic redundancy check).\r\n"
};

// Every code the table declares, ascending.
std::span<const ErrorCodeInfo> KnownErrorCodes();
// The entry for `code`, or null for a code the table lacks.
const ErrorCodeInfo* FindErrorCode(DWORD code);

}  // namespace sx::platform
