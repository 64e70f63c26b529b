// What reaches a terminal of a stranger's text: its control sequences shown
// as escapes, readable text as it is.
#include "ui/printable.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ui/safe_output.h"

namespace sx::ui {
namespace {

struct PrintCase {
  const char* what;
  // A view with its own length: the NUL case is 4 bytes long, and a plain C string would end after
  // its first.
  std::string_view text;
  const char* shown;
};

TEST(Printable, ControlSequencesAreShownEscapedAndTextAsItIs) {
  using namespace std::string_view_literals;
  const PrintCase cases[] = {
      {"plain", "Disk 3 of 7: Mirage sounds", "Disk 3 of 7: Mirage sounds"},
      {"title change", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},
      {"screen clear", "\x1b[2J\x1b[H", "\\x1B[2J\\x1B[H"},
      {"line breaks and tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
      {"NUL and DEL", "a\0b\x7f"sv, "a\\x00b\\x7F"},
      {"backslash", "C:\\DISKS", "C:\\\\DISKS"},
      {"UTF-8 text", "Sch\xc3\xa4" "fer \xe2\x82\xac 5 \xf0\x9f\x92\xbe", "Sch\xc3\xa4" "fer \xe2\x82\xac 5 \xf0\x9f\x92\xbe"},
      {"C1 control in UTF-8 (CSI)", "\xc2\x9b" "2J", "\\u009B2J"},
      {"8-bit CSI", "\x9b" "2J", "\\x9B2J"},
      {"Latin-1 letter", "Sch\xe4" "fer", "Sch\\xE4fer"},
      {"cut sequence", "ab\xe2\x82", "ab\\xE2\\x82"},
      {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
      {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"right-to-left override", "gpj.\xe2\x80\xae" "exe", "gpj.\\u202Eexe"},
      {"isolates", "\xe2\x81\xa6" "a\xe2\x81\xa9", "\\u2066a\\u2069"},
      {"arrow beside them", "\xe2\x86\x92", "\xe2\x86\x92"},
  };
  for (const PrintCase& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.what;
}

// A message keeps its own layout and its Windows paths; on one line its
// line feeds are escaped too.
TEST(Printable, AMessageKeepsItsLinesTabsAndBackslashes) {
  EXPECT_EQ(SafeText("\\\\.\\A:\tx\n\x1b[2J\r"), "\\\\.\\A:\tx\n\\x1B[2J\\r");
  EXPECT_EQ(SafeLine("a\nb\tc\xe2\x80\xae"), "a\\nb\tc\\u202E");
}

// Written in pieces, a UTF-8 sequence cut between two writes is still one
// character, and a control is escaped wherever it falls.
TEST(SafeOutput, EscapesWhatPassesInAnyPiecesAndLetsAControlThrough) {
  std::ostringstream raw;
  {
    SafeOutput safe(raw);
    safe.Stream() << "\xe2\x82" << "\xac " << "\xe2\x80" << "\xae\x1b" << "[0m\n";
    WriteControl(safe.Stream(), "\r");
    safe.Stream() << "\r" << std::flush;
  }
  EXPECT_EQ(raw.str(), "\xe2\x82\xac \\u202E\\x1B[0m\n\r\\r");
}

}  // namespace
}  // namespace sx::ui
