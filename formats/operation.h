// What the user asks of a drive, and the words the programs' texts use for it.
#pragma once

#include <cstdint>

namespace sx::formats {

// What the user asks of a drive. The numbers are fixed: the wizard stores
// them, and its function page lists the operations in this order.
enum class Operation : std::int32_t { Read = 0, Write = 1, Format = 2, Diagnostics = 3 };

// Read, write and format move a whole disk through the engine.
bool IsTransfer(Operation operation);
// "read", "write", "format", "test"; any other value reads as "read".
const char* OperationWord(Operation operation);
// "Reading", "Writing", "Formatting", "Testing"; any other value "Reading".
const char* ProgressiveWord(Operation operation);

}  // namespace sx::formats
