// The wx ui's translation of boxes and dialogs into toolkit styles, and the
// URLs it hands on. No display needed.
#include "ui/wx/wx_ui.h"

#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/filedlg.h>

namespace sx::ui {
namespace {

// One box with the style it must become. `style` is compared as a whole value, not as a mask, so
// an extra bit fails a row just as a missing one does.
struct StyleCase {
  Buttons buttons;
  Icon icon;
  std::optional<Answer> defaultButton;
  bool centre;
  long style;
};

class MessageStyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(MessageStyleTest, Maps) {
  const StyleCase& c = GetParam();
  MessageBox box;
  box.buttons = c.buttons;
  box.icon = c.icon;
  box.defaultButton = c.defaultButton;
  box.centre = c.centre;
  EXPECT_EQ(MessageStyle(box), c.style);
}

// A default bit is expected only where the row names a default button: YesNo with Answer::No gains
// wxNO_DEFAULT, OkCancel with Answer::Cancel gains wxCANCEL_DEFAULT. Icon::None must give an
// explicit wxICON_NONE, because wx picks an icon of its own when no icon bit is set.
INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageStyleTest,
    ::testing::Values(
        StyleCase{Buttons::Ok, Icon::Exclamation, std::nullopt, false, wxOK | wxICON_EXCLAMATION},
        StyleCase{Buttons::Ok, Icon::Error, std::nullopt, false, wxOK | wxICON_ERROR},
        StyleCase{Buttons::Ok, Icon::Information, std::nullopt, true,
                  wxOK | wxICON_INFORMATION | wxCENTRE},
        StyleCase{Buttons::OkCancel, Icon::Exclamation, std::nullopt, false,
                  wxOK | wxCANCEL | wxICON_EXCLAMATION},
        StyleCase{Buttons::YesNo, Icon::Exclamation, Answer::No, true,
                  wxYES_NO | wxICON_EXCLAMATION | wxNO_DEFAULT | wxCENTRE},
        StyleCase{Buttons::OkCancel, Icon::Error, Answer::Cancel, true,
                  wxOK | wxCANCEL | wxICON_ERROR | wxCANCEL_DEFAULT | wxCENTRE},
        StyleCase{Buttons::Ok, Icon::None, std::nullopt, false, wxOK | wxICON_NONE},
        StyleCase{Buttons::YesNoCancel, Icon::None, std::nullopt, false,
                  wxYES_NO | wxCANCEL | wxICON_NONE}));

TEST(AnswerFor, ButtonsAndClosing) {
  EXPECT_EQ(AnswerFor(wxID_OK, Buttons::OkCancel), Answer::Ok);
  EXPECT_EQ(AnswerFor(wxID_CANCEL, Buttons::OkCancel), Answer::Cancel);
  EXPECT_EQ(AnswerFor(wxID_YES, Buttons::YesNo), Answer::Yes);
  EXPECT_EQ(AnswerFor(wxID_NO, Buttons::YesNo), Answer::No);
  // Closed without a button: never the answer that goes on.
  EXPECT_EQ(AnswerFor(wxID_NONE, Buttons::YesNo), Answer::No);
  EXPECT_EQ(AnswerFor(wxID_NONE, Buttons::OkCancel), Answer::Cancel);
  // With three buttons No and Cancel stay apart; neither may stand in for the other.
  EXPECT_EQ(AnswerFor(wxID_NO, Buttons::YesNoCancel), Answer::No);
  EXPECT_EQ(AnswerFor(wxID_CANCEL, Buttons::YesNoCancel), Answer::Cancel);
  // A box with a lone OK has just one answer, so a cancel id, as from the Escape key, still counts
  // as Ok.
  EXPECT_EQ(AnswerFor(wxID_CANCEL, Buttons::Ok), Answer::Ok);
}

TEST(FileDialogStyle, SaveAsksBeforeReplacingOpenNever) {
  FileDialog save;
  save.kind = FileDialogKind::Save;
  save.flags = kOverwritePrompt | kHideReadOnly | kChangeDir;
  // kHideReadOnly adds no bit to the expected style.
  EXPECT_EQ(FileDialogStyle(save), wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR);
  FileDialog open;
  open.kind = FileDialogKind::Open;
  open.flags = kOverwritePrompt | kFileMustExist;
  // The overwrite prompt is dropped here although the flag is set: wx defines that style for save
  // dialogs only.
  EXPECT_EQ(FileDialogStyle(open), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
}

TEST(OpenUrl, OnlyWebAndMail) {
  // A scheme with nothing behind it is refused, and so is an upper-case one: the match is
  // case-sensitive.
  const std::pair<const char*, bool> cases[] = {
      {"https://www.sectorix.example", true}, {"http://x.example/a?b=c", true},
      {"mailto:support@sectorix.example?subject=Format%20report", true},
      {"https://", false}, {"mailto:", false}, {"file:///etc/passwd", false},
      {"javascript:alert(1)", false}, {"; rm -rf ~", false}, {"", false},
      {"HTTPS://upper.example", false}};
  // The URL is streamed so that a failure names its case; EXPECT lets the remaining ones run.
  for (auto [url, ok] : cases) EXPECT_EQ(IsOpenableUrl(url), ok) << url;
}

}  // namespace
}  // namespace sx::ui
