/*
 * Expands the error macros into one compile-time array and finds codes in it by binary search,
 * which is why the order is checked at build time.
 */
#include "platform/error_codes.h"

#include <algorithm>
#include <array>

namespace sx::platform {
namespace {

#define SX_ERROR_ENTRY(name, value, text) ErrorCodeInfo{value, #name, text},
// The own codes follow because they start at 0x20000101, above the system's.
constexpr std::array kTable{SX_ERROR_CODES(SX_ERROR_ENTRY) SX_OWN_ERROR_CODES(SX_ERROR_ENTRY)};
#undef SX_ERROR_ENTRY

static_assert(std::is_sorted(kTable.begin(), kTable.end(),
                             [](const ErrorCodeInfo& a, const ErrorCodeInfo& b) {
                               return a.code < b.code;
                             }),
              "the error table is kept in ascending order");

}  // namespace

std::span<const ErrorCodeInfo> KnownErrorCodes() { return kTable; }

const ErrorCodeInfo* FindErrorCode(DWORD code) {
  auto it = std::lower_bound(kTable.begin(), kTable.end(), code,
                             [](const ErrorCodeInfo& e, DWORD c) { return e.code < c; });
  // Code 7 stops at the entry for 8, so equality decides.
  return it != kTable.end() && it->code == code ? &*it : nullptr;
}

}  // namespace sx::platform
