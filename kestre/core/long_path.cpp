/*
 * Passes the path to the platform layer and returns its answer unchanged.
 */
#include "kestre/core/long_path.h"

#include "platform/file_names.h"

namespace sx::kestre {

std::string LongPathOf(const std::string& path) { return platform::LongPathName(path); }

}  // namespace sx::kestre
