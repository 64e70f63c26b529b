// What reaches a terminal of a stranger's text: its control sequences shown
// as escapes, readable text as it is.
#include "ui/printable.h"

#include <gtest/gtest.h>

namespace sx::ui {
namespace {

struct PrintCase {
  const char* what;
  // A view with its own length: the NUL case is 4 bytes long, and a plain C string would end after
  // its first.
  std::string_view text;
  const char* shown;
};

// Valid UTF-8 passes, bytes that are not valid are escaped one by one, and a C1 control is escaped
// as a code point: C2 9B decodes to U+009B. Backslashes are doubled, so that text cannot look like
// an escape.
TEST(Printable, ControlSequencesAreShownEscapedAndTextAsItIs) {
  using namespace std::string_view_literals;
  // Some literals are split because a hex escape takes in every hex digit that follows, such as
  // the `fe` of `fer`.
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
  };
  for (const PrintCase& c : cases) EXPECT_EQ(Printable(c.text), c.shown) << c.what;
}

}  // namespace
}  // namespace sx::ui
