// The client tag by which tests name themselves when they begin extended
// access: any program's own fixed value will do.
#pragma once

#include <cstdint>

namespace sx::support {

inline constexpr std::uint32_t kClientTag = 0x54534554;  // "TEST"

}  // namespace sx::support
