// kestre names the TI library's records and rules as its own: the disk
// format was kestre's before it became a library of its own.
#pragma once

namespace sx::ti99 {}

namespace sx::kestre {
using namespace sx::ti99;
}  // namespace sx::kestre
