// A format as the listings show it: a row of text columns, or a JSON object.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32_types.h"

namespace sx::cli {

using Json = nlohmann::ordered_json;

// NAME, IDENTIFIER, GEOMETRY, SIZE and the catalog's names.
std::vector<std::string> FormatColumns();
std::vector<std::string> FormatRow(std::uint32_t id, const std::optional<DISK_GEOMETRY>& g);
Json FormatJson(std::uint32_t id, const std::optional<DISK_GEOMETRY>& g);

// Prints JSON as the commands do: indented, bytes that are no UTF-8 replaced.
void PrintJson(std::ostream& out, const Json& doc);

}  // namespace sx::cli
