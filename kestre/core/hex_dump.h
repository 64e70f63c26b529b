// The hex box's view of a sector: offsets, bytes in hexadecimal and as
// characters, sixteen to a line.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace sx::kestre {

// Lines end in CR LF, as every text of kestre.
std::string HexDumpText(std::span<const std::uint8_t> bytes);

}  // namespace sx::kestre
