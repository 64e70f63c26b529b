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

// The catalog's other formats of `id`'s geometry, which lay down a disk
// that reads alike.
std::vector<std::uint32_t> SameShape(std::uint32_t id);
// Which of `group` (formats of one geometry) to use for what, when one is a
// standard format: "dos-35-1440 and dos-1440 make the same disk; ..."; empty
// otherwise.
std::string SameDiskNote(const std::vector<std::uint32_t>& group);

// Prints JSON as the commands do: indented, bytes that are no UTF-8 replaced.
void PrintJson(std::ostream& out, const Json& doc);

}  // namespace sx::cli
