// What the kestre tests expect of the lists: file and directory rows, the
// root of the "subdirs" fixture, the texts of the boxes shown and the
// device reads in a drive trace.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "kestre/core/ti99_names.h"
#include "ti99/catalog.h"
#include "ui/scripted_ui.h"

namespace sx::kestre::test {

using Cells = std::vector<std::string>;

inline Cells File(const char* n, const char* name, const char* prot, const char* sectors,
                  const char* length, const char* type) {
  std::string padded = name;
  padded.resize(10, ' ');
  return {n, padded, prot, sectors, length, type, ""};
}

inline Cells Dir(const char* name, bool active) {
  std::string padded = name;
  if (padded != kRootText) padded.resize(10, ' ');
  return {padded, "<DIR>", "", active ? "<Active Dir>" : "", "", "", ""};
}

// The row that ends a list cut at an unreadable sector.
inline Cells Cut(std::uint32_t sector) { return {"", "--", "", "", "", "", UnreadableSectorText(sector)}; }

// The "subdirs" fixture as listed first: its directories, then the root.
inline const std::vector<Cells> kSubdirsRoot = {
    Dir("<Root>", true),
    Dir("GAMES", false),
    Dir("DOCS", false),
    File("1", "CATALOG", "_", "3", "512", "Dis/Fix 80"),
    File("2", "LOCKED", "P", "4", "768", "Dis/Var 80"),
    File("3", "NOTES", "_", "2", "256", "Dis/Var 80"),
    File("4", "ODD", "_", "2", "256", "unknown"),
    File("5", "RECORDS", "_", "3", "512", "Int/Var 254"),
    File("6", "SCORES", "_", "2", "256", "Int/Fix 64"),
    File("7", "SECRET", "P", "3", "384", "Program"),
    File("8", "START", "_", "6", "1030", "Program"),
};

inline std::vector<std::string> MessageTexts(const ui::ScriptedUi& ui) {
  std::vector<std::string> out;
  for (const auto& m : ui.Messages()) out.push_back(m.text);
  return out;
}

// Reads of drive A: in trace lines, as "offset/size".
inline std::vector<std::string> DriveReads(const std::vector<std::string>& traceLines) {
  std::vector<std::string> out;
  for (const std::string& line : traceLines) {
    unsigned long long offset = 0;
    unsigned size = 0;
    if (std::sscanf(line.c_str(), "A: read offset=%llu size=%u", &offset, &size) == 2)
      out.push_back(std::to_string(offset) + "/" + std::to_string(size));
  }
  return out;
}

}  // namespace sx::kestre::test
