// The system's message texts: one for every code the programs know, in
// Windows' own words, and FormatMessageA's buffer rules.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <set>
#include <string>

#include "platform/error_codes.h"
#include "platform/host_io.h"

namespace sx::platform {
namespace {

// Checks the message table from two sides. One side walks KnownErrorCodes and holds each entry
// against FormatMessageA and FindErrorCode; the other compares a fixed list of texts, written out
// here, byte for byte. The fixture's Format folds text and failure into one string, so a single
// comparison covers either outcome. The remaining tests fix the buffer and flag rules.
constexpr DWORD kFromSystem = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;

class HostFormatMessage : public ::testing::Test {
 protected:
  // The text, or the error code prefixed with '!' when the call failed.
  std::string Format(DWORD code, DWORD size = 512, DWORD flags = kFromSystem) {
    // Filled with '#' so that the terminator checked below must have been written by the call.
    std::string buffer(size, '#');
    io_.SetLastError(0xDEAD);
    DWORD n = io_.FormatMessageA(flags, code, 0, size ? buffer.data() : nullptr, size);
    // No message starts like "!122", so a failure cannot pass for a text.
    if (n == 0) return "!" + std::to_string(io_.GetLastError());
    EXPECT_EQ(buffer[n], '\0');
    return buffer.substr(0, n);
  }

  HostIo io_;
};

TEST_F(HostFormatMessage, EveryKnownCodeHasItsTextEndingInCrLf) {
  // An empty table would let the loop below pass without checking anything.
  ASSERT_FALSE(KnownErrorCodes().empty());
  for (const ErrorCodeInfo& info : KnownErrorCodes()) {
    std::string text = Format(info.code);
    EXPECT_EQ(text, std::string(info.text)) << info.name;
    // The checks below count back three characters from the end, so a shorter text has to stop the
    // test here.
    ASSERT_GE(text.size(), 3u) << info.name;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << info.name;
    // Rules out a blank line before the final line break.
    EXPECT_NE(text[text.size() - 3], '\n') << info.name;
  }
}

TEST(Win32ErrorTable, CodesAreUniqueAscendingAndNamed) {
  std::set<DWORD> codes;
  std::set<std::string_view> names;
  DWORD previous = 0;
  bool first = true;
  for (const ErrorCodeInfo& info : KnownErrorCodes()) {
    EXPECT_TRUE(codes.insert(info.code).second) << info.code;
    EXPECT_TRUE(names.insert(info.name).second) << info.name;
    EXPECT_EQ(info.name.substr(0, 6), "ERROR_") << info.name;
    // The first code has nothing before it to exceed, and it may be 0, the starting value of
    // previous.
    if (!first) {
      EXPECT_GT(info.code, previous) << info.name;
    }
    previous = info.code;
    first = false;
    // A lookup that finds nothing must stop the test, because the next line dereferences the
    // result.
    ASSERT_NE(FindErrorCode(info.code), nullptr);
    EXPECT_EQ(FindErrorCode(info.code)->name, info.name);
  }
  // Code 7 is a number the table leaves out, and the largest DWORD tries the far end of the
  // lookup.
  EXPECT_EQ(FindErrorCode(7), nullptr);
  EXPECT_EQ(FindErrorCode(0xFFFFFFFFu), nullptr);
}

// The texts the programs show or compare against, as Windows words them.
struct Expected {
  DWORD code;
  const char* text;
};

void PrintTo(const Expected& x, std::ostream* os) { *os << x.code; }

class Win32MessageWording : public HostFormatMessage, public ::testing::WithParamInterface<Expected> {};

TEST_P(Win32MessageWording, MatchesByteForByte) {
  EXPECT_EQ(Format(GetParam().code), GetParam().text);
}

// Texts keep their %1, %2 and %3 as they stand, because the flags tell the call to ignore inserts.
// The wrong-diskette text has a line break in its middle, so the first CR LF does not mark the end
// of a message.
INSTANTIATE_TEST_SUITE_P(
    Codes, Win32MessageWording,
    ::testing::Values(
        Expected{ERROR_SUCCESS, "The operation completed successfully.\r\n"},
        Expected{ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
        Expected{ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
        Expected{ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
        Expected{ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
        Expected{ERROR_WRITE_PROTECT, "The media is write protected.\r\n"},
        Expected{21, "The device is not ready.\r\n"},
        Expected{23, "Data error (cyclic redundancy check).\r\n"},
        Expected{ERROR_SECTOR_NOT_FOUND, "The drive cannot find the sector requested.\r\n"},
        Expected{ERROR_SHARING_VIOLATION,
                 "The process cannot access the file because it is being used by another process.\r\n"},
        Expected{ERROR_WRONG_DISK,
                 "The wrong diskette is in the drive.\r\nInsert %2 (Volume Serial Number: %3) into drive %1.\r\n"},
        Expected{ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
        Expected{ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
        Expected{ERROR_NEGATIVE_SEEK,
                 "An attempt was made to move the file pointer before the beginning of the file.\r\n"},
        Expected{ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
        Expected{234, "More data is available.\r\n"},
        Expected{317, "The system cannot find message text for message number 0x%1 in the message file for %2.\r\n"},
        Expected{ERROR_NO_MEDIA_IN_DRIVE, "No media in drive.\r\n"},
        Expected{ERROR_FLOPPY_ID_MARK_NOT_FOUND, "No ID address mark was found on the floppy disk.\r\n"},
        Expected{ERROR_UNRECOGNIZED_MEDIA, "The disk media is not recognized. It may not be formatted.\r\n"}));

TEST_F(HostFormatMessage, BufferMustHoldTextAndTerminator) {
  const std::string text = "The device is not ready.\r\n";  // 26 characters
  EXPECT_EQ(Format(ERROR_NOT_READY, 27), text);
  // The text alone would fit in 26, but its terminator needs a 27th. 122 is
  // ERROR_INSUFFICIENT_BUFFER, and the call cuts nothing short.
  EXPECT_EQ(Format(ERROR_NOT_READY, 26), "!122");
  EXPECT_EQ(Format(ERROR_NOT_READY, 1), "!122");
  // For size 0 Format passes a null buffer, and the answer is the same error.
  EXPECT_EQ(Format(ERROR_NOT_READY, 0), "!122");
}

TEST_F(HostFormatMessage, TooSmallBufferIsLeftUntouched) {
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(io_.FormatMessageA(kFromSystem, ERROR_CRC, 0, buffer, sizeof buffer), 0u);
  // Compared with its length given, since an untouched buffer has no terminator. Neither a partial
  // text nor an empty string may appear in it.
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(8, '#'));
}

TEST_F(HostFormatMessage, UnknownCodeAndUnsupportedFlagsFail) {
  // 317 is the system's own error for a missing message text, and 87 below is
  // ERROR_INVALID_PARAMETER.
  EXPECT_EQ(Format(7), "!317");
  EXPECT_EQ(Format(99999), "!317");
  // Only the system table, with or without the insert flag.
  EXPECT_EQ(Format(ERROR_CRC, 512, FORMAT_MESSAGE_FROM_SYSTEM), "Data error (cyclic redundancy check).\r\n");
  // The insert flag alone names no source for the text, so the system flag is required.
  EXPECT_EQ(Format(ERROR_CRC, 512, FORMAT_MESSAGE_IGNORE_INSERTS), "!87");
  // With this flag Windows takes the buffer argument as the place for a pointer, so ignoring it
  // would mislead the caller; it is refused instead.
  EXPECT_EQ(Format(ERROR_CRC, 512, kFromSystem | 0x00000100 /* allocate buffer */), "!87");
}

}  // namespace
}  // namespace sx::platform
