// The long form of a path, as the system knows the file by.
#pragma once

#include <string>

namespace sx::kestre {

// The long form of a path to an existing file or folder (on Windows its
// long names in place of short 8.3 ones); empty when there is none.
std::string LongPathOf(const std::string& path);

}  // namespace sx::kestre
