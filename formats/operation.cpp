/*
 * Classifies an operation and picks its word for the texts, by plain lookups that keep no state.
 */
#include "formats/operation.h"

namespace sx::formats {

bool IsTransfer(Operation operation) {
  // Diagnostics, and any number outside the enum, gives false, because the test names what counts
  // as a transfer.
  return operation == Operation::Read || operation == Operation::Write ||
         operation == Operation::Format;
}

const char* OperationWord(Operation operation) {
  switch (operation) {
    case Operation::Write: return "write";
    case Operation::Format: return "format";
    case Operation::Diagnostics: return "test";
    default: return "read";
  }
}

const char* ProgressiveWord(Operation operation) {
  switch (operation) {
    case Operation::Write: return "Writing";
    case Operation::Format: return "Formatting";
    case Operation::Diagnostics: return "Testing";
    default: return "Reading";
  }
}

}  // namespace sx::formats
