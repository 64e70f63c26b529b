// What the command-line programs take for a format, a layout and a geometry,
// and how they name them back in what they say.
#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32_types.h"

namespace sx::cli {

struct FormatArg {
  std::uint32_t id = 0;
  std::uint32_t nameIndex = 0;  // which of the catalog's names the texts use
};

// "ti-dsdd-40", "0x0F109946" or "261134662", each optionally followed by
// ":N" for the identifier's name N. Nothing, with `why` said, otherwise.
std::optional<FormatArg> ParseFormatArg(const std::string& text, std::string& why);
// ParseFormatArg as an option's check.
const CLI::Validator& FormatValue();

// "80/2/18x512", within what a floppy can be.
std::optional<DISK_GEOMETRY> ParseGeometryArg(const std::string& text);
const CLI::Validator& GeometryValue();

// Decimal for the standard media types, hexadecimal for the extended ones.
std::string FormatIdText(std::uint32_t id);
// "ti-dsdd-40 (0x0F109946, TI-99/4A DS/DD 40T SngStep)"; an identifier the
// catalog does not name is its number alone.
std::string FormatLabel(std::uint32_t id, std::uint32_t nameIndex = 0);

// A layout of `group` by its name or its index in the group; nothing, with
// `why` listing the group's names, otherwise.
std::optional<std::size_t> ParseLayoutArg(int group, const std::string& text, std::string& why);
// "imd" in any case: the ImageDisk image, which no layout group holds.
bool IsImdLayout(const std::string& text);
// "v9t9 (17, TI-99/4A V9T9 dsk format)".
std::string LayoutLabel(int group, std::size_t index);
// "img, akai, st, ..." of a group.
std::string LayoutNames(int group);

}  // namespace sx::cli
