// The `sectorix` command line: parsing into a Command, nothing touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/common.h"
#include "platform/floppy_driver.h"
#include "platform/win32_types.h"
#include "ui/console_ui.h"

namespace sx::cli {

enum class CommandKind { Help, Formats, Layouts, Read, Write, Format, Convert, Detect, Map, TiCatalog };

struct FormatArg {
  std::uint32_t id = 0;
  std::uint32_t nameIndex = 0;
};

struct Command {
  CommandKind kind = CommandKind::Help;
  std::string driveName;   // "A:"
  std::string devicePath;  // "\\.\A:"
  std::string file;        // read, write, map; ti-catalog of an image
  std::string input;       // convert
  std::string output;      // convert
  std::optional<FormatArg> format;
  std::optional<std::size_t> layout;      // read, write
  std::optional<std::size_t> fromLayout;  // convert
  std::optional<std::size_t> toLayout;    // convert
  // --geometry C/H/SxB; its MediaType is the format's identifier.
  std::optional<DISK_GEOMETRY> geometry;
  bool skipBad = false;
  bool markBad = false;
  bool slowStep = false;
  bool json = false;  // ti-catalog
  bool pad = false;   // convert: an input far smaller than its layout is filled out
  ui::AnswerPolicy policy = ui::AnswerPolicy::Ask;
  // Not parsed: set when nobody at a terminal answers the questions.
  bool unattended = false;
};

struct ParseResult {
  std::optional<Command> command;  // none: `error` says why
  std::string error;
};

// `args` without the program name.
ParseResult ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

// "0x0F101440", "2", "0x0F101440:3": the identifier and name index.
std::optional<FormatArg> ParseFormatArg(const std::string& text);
// "80/2/18x512".
std::optional<DISK_GEOMETRY> ParseGeometryArg(const std::string& text);
// Decimal for the standard media types, HexText for the extended ones.
std::string FormatIdText(std::uint32_t id);

}  // namespace sx::cli
