// Plain files through the host backend, with Win32's rules for creation,
// access, sharing, file position and handles.
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/host_io.h"
#include "platform/replacing_file.h"
#include "tests/support/files.h"

namespace sx::platform {
namespace {

using support::ReadFileString;
using support::TempDir;
using support::WriteFileBytes;

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Set as the last error before a call, so that a code read afterwards, ERROR_SUCCESS included,
// must have been stored by that call.
constexpr DWORD kGarbage = 0xBADC0DE;

// Gives each test its own folder, file path and backend. Members are destroyed in reverse order,
// so the backend goes first and closes handles a test left open before the folder object goes.
class HostFile : public ::testing::Test {
 protected:
  // Sets the last error to garbage first, so a test may check GetLastError straight after this,
  // for a successful open as well as a refused one. The default share mode lets tests that are not
  // about sharing open one file more than once.
  HANDLE Open(const std::string& path, DWORD access, DWORD creation, DWORD share = kShareAll) {
    io_.SetLastError(kGarbage);
    return io_.CreateFileA(path.c_str(), access, share, creation, FILE_ATTRIBUTE_NORMAL);
  }

  // Writes the file by its path before opening it, so the handle starts at position 0 of known
  // content. The check is an EXPECT because gtest's ASSERT macros need a function that returns
  // void.
  HANDLE OpenWithContent(const std::string& content, DWORD access = kReadWrite) {
    WriteFileBytes(file_, content);
    HANDLE h = Open(file_, access, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    return h;
  }

  // Position as FILE_CURRENT reports it, 64-bit.
  std::int64_t Position(HANDLE h) {
    // Moving by 0 from the current position changes nothing and reports where the handle stands.
    LONG high = 0;
    DWORD low = io_.SetFilePointer(h, 0, &high, FILE_CURRENT);
    // The high half passes through an unsigned 32-bit type so that its sign cannot spread. High 1
    // and low 0x40000004 give 0x140000004. The low half is not compared with
    // INVALID_SET_FILE_POINTER, because 0xFFFFFFFF is also a valid low half.
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low);
  }

  std::string Read(HANDLE h, DWORD n) {
    std::string buffer(n, '\0');
    // Starts at a count no caller here expects, so a ReadFile that returns TRUE without storing
    // its count shows up as a string of the wrong length.
    DWORD got = 0xFFFF;
    EXPECT_TRUE(io_.ReadFile(h, buffer.data(), n, &got));
    buffer.resize(got);
    return buffer;
  }

  // Must stay declared before the path below, whose initialiser calls it.
  TempDir dir_;
  std::string file_ = dir_.File("disk.img");
  HostIo io_;
};

// One row: a creation value, whether the file is there beforehand, and what must come of it. The
// error is compared on success too, since Win32 reports ERROR_ALREADY_EXISTS along with a valid
// handle.
struct Disposition {
  const char* name;
  DWORD creation;
  bool exists;
  bool opens;
  DWORD error;
  const char* contentAfter;  // null: no file afterwards
};

// gtest finds this by argument lookup and prints the row's name in place of the struct's raw
// bytes.
void PrintTo(const Disposition& x, std::ostream* os) { *os << x.name; }

class HostDispositions : public HostFile, public ::testing::WithParamInterface<Disposition> {};

TEST_P(HostDispositions, CreateFileFollowsWin32) {
  const Disposition& d = GetParam();
  if (d.exists) WriteFileBytes(file_, "old");
  HANDLE h = Open(file_, GENERIC_WRITE, d.creation);
  // Read before any other backend call, because closing the handle could change it. CREATE_ALWAYS
  // over "old" must give a valid handle, ERROR_ALREADY_EXISTS and an empty file.
  EXPECT_EQ(io_.GetLastError(), d.error);
  EXPECT_EQ(h != INVALID_HANDLE_VALUE, d.opens);
  if (h != INVALID_HANDLE_VALUE) {
    EXPECT_TRUE(io_.CloseHandle(h));
  }
  // Null and "" mean different things: null says that no file may exist, "" that an empty one
  // must.
  if (d.contentAfter == nullptr) {
    EXPECT_FALSE(std::filesystem::exists(file_));
  } else {
    EXPECT_EQ(ReadFileString(file_), d.contentAfter);
  }
  // Holds for refused opens as well: a failed CreateFileA may not leave an entry in the handle
  // table.
  EXPECT_EQ(io_.OpenHandleCount(), 0u);
}

// Five creation values, each with and without an existing file. The row's name becomes part of the
// test's name, so it has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, HostDispositions,
    ::testing::Values(
        Disposition{"CreateNewExisting", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        Disposition{"CreateNewMissing", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        Disposition{"CreateAlwaysExisting", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        Disposition{"CreateAlwaysMissing", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        Disposition{"OpenExistingExisting", OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        Disposition{"OpenExistingMissing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        Disposition{"OpenAlwaysExisting", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        Disposition{"OpenAlwaysMissing", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        Disposition{"TruncateExistingExisting", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        Disposition{"TruncateExistingMissing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr}),
    [](const ::testing::TestParamInfo<Disposition>& info) { return std::string(info.param.name); });

// A missing file in an existing folder is ERROR_FILE_NOT_FOUND in the table above, but a missing
// folder must be told apart from it. POSIX open gives ENOENT for both, and ENOTDIR for a plain
// file used as a folder, so the backend cannot map errno alone.
TEST_F(HostFile, MissingFolderIsPathNotFound) {
  WriteFileBytes(dir_.File("plain"), "x");
  for (DWORD creation : {OPEN_EXISTING, CREATE_ALWAYS, CREATE_NEW}) {
    EXPECT_EQ(Open(dir_.File("no-such-folder/disk.img"), GENERIC_WRITE, creation), INVALID_HANDLE_VALUE);
    EXPECT_EQ(io_.GetLastError(), ERROR_PATH_NOT_FOUND) << creation;
    // A file where a folder should be.
    EXPECT_EQ(Open(dir_.File("plain/disk.img"), GENERIC_WRITE, creation), INVALID_HANDLE_VALUE);
    EXPECT_EQ(io_.GetLastError(), ERROR_PATH_NOT_FOUND) << creation;
  }
  // The creating dispositions may make the file but not the folders on its way.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("no-such-folder")));
}

TEST_F(HostFile, BadArgumentsAndFoldersAreRefused) {
  // POSIX lets a folder be opened for reading, so this refusal has to come from the backend's own
  // check.
  EXPECT_EQ(Open(dir_.Path().string(), GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(io_.GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open("", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(io_.GetLastError(), ERROR_PATH_NOT_FOUND);
  // The values just outside the valid range, CREATE_NEW (1) to TRUNCATE_EXISTING (5). The file
  // does not exist here, so the bad argument must be reported ahead of the missing file.
  for (DWORD creation : {0u, 6u}) {
    EXPECT_EQ(Open(file_, GENERIC_READ, creation), INVALID_HANDLE_VALUE);
    EXPECT_EQ(io_.GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // Called directly, since the fixture's Open takes a std::string and cannot pass null.
  EXPECT_EQ(io_.CreateFileA(nullptr, GENERIC_READ, 0, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(io_.GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(HostFile, PermissionDeniedIsAccessDenied) {
  // Root passes over the mode bits, so the open below would succeed and the test would fail for no
  // reason.
  if (::geteuid() == 0) GTEST_SKIP() << "root is never denied";
  WriteFileBytes(file_, "secret");
  ASSERT_EQ(::chmod(file_.c_str(), 0), 0);
  EXPECT_EQ(Open(file_, GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(io_.GetLastError(), ERROR_ACCESS_DENIED);
  // A query handle needs no data access.
  HANDLE q = Open(file_, 0, OPEN_EXISTING);
  // Access 0 asks for neither reading nor writing, so mode 0 on the file must not stop it.
  EXPECT_NE(q, INVALID_HANDLE_VALUE);
  io_.CloseHandle(q);
}

struct AccessCase {
  const char* name;
  DWORD access;
  bool canRead;
  bool canWrite;
};

void PrintTo(const AccessCase& x, std::ostream* os) { *os << x.name; }

class HostAccessRights : public HostFile, public ::testing::WithParamInterface<AccessCase> {};

// Each data call is made on one handle and must succeed exactly when the access holds its right. A
// refusal has to give ERROR_ACCESS_DENIED and a count of 0.
TEST_P(HostAccessRights, DataCallsNeedTheRightAccess) {
  const AccessCase& a = GetParam();
  HANDLE h = OpenWithContent("0123456789", a.access);
  char buffer[4] = {};
  // Neither 0, 2 nor 4, so a count that the call leaves untouched is noticed.
  DWORD n = 77;

  io_.SetLastError(kGarbage);
  // Win32 counts a nonzero BOOL as true, so it is compared with FALSE before it meets a bool.
  EXPECT_EQ(io_.ReadFile(h, buffer, 4, &n) != FALSE, a.canRead);
  EXPECT_EQ(n, a.canRead ? 4u : 0u);
  if (!a.canRead) {
    EXPECT_EQ(io_.GetLastError(), ERROR_ACCESS_DENIED);
  }

  io_.SetLastError(kGarbage);
  EXPECT_EQ(io_.WriteFile(h, "ab", 2, &n) != FALSE, a.canWrite);
  EXPECT_EQ(n, a.canWrite ? 2u : 0u);
  if (!a.canWrite) {
    EXPECT_EQ(io_.GetLastError(), ERROR_ACCESS_DENIED);
  }

  io_.SetLastError(kGarbage);
  EXPECT_EQ(io_.SetEndOfFile(h) != FALSE, a.canWrite);
  if (!a.canWrite) {
    EXPECT_EQ(io_.GetLastError(), ERROR_ACCESS_DENIED);
  }

  EXPECT_TRUE(io_.CloseHandle(h));
  // A refused write or truncation leaves the file alone.
  if (!a.canWrite) {
    // Read by path after the close, so it shows what is really in the file.
    EXPECT_EQ(ReadFileString(file_), "0123456789");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HostAccessRights,
                         ::testing::Values(AccessCase{"Query", 0, false, false},
                                           AccessCase{"Read", GENERIC_READ, true, false},
                                           AccessCase{"Write", GENERIC_WRITE, false, true},
                                           AccessCase{"ReadWrite", kReadWrite, true, true}),
                         [](const ::testing::TestParamInfo<AccessCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(HostFile, ReadAtEndSucceedsWithNothing) {
  HANDLE h = OpenWithContent("abcdef");
  // Six bytes in reads of four: 4, then 2, then 0. The position moves by the bytes delivered, not
  // those asked for, and so stops at 6.
  EXPECT_EQ(Read(h, 4), "abcd");
  EXPECT_EQ(Read(h, 4), "ef");  // short at the end
  EXPECT_EQ(Read(h, 4), "");    // at the end: TRUE, 0 bytes
  EXPECT_EQ(Position(h), 6);
  // Far past the end too.
  EXPECT_EQ(io_.SetFilePointer(h, 1000, nullptr, FILE_BEGIN), 1000u);
  // A seek past the end is allowed and an empty read there does not pull the position back to the
  // end of the file.
  EXPECT_EQ(Read(h, 4), "");
  EXPECT_EQ(Position(h), 1000);
  io_.CloseHandle(h);
}

TEST_F(HostFile, WritesAtThePositionAndFillGapsWithZeros) {
  HANDLE h = OpenWithContent("abcdef");
  EXPECT_EQ(io_.SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  DWORD n = 0;
  // "XY" at 2 turns "abcdef" into "abXYef" and leaves the position at 4.
  EXPECT_TRUE(io_.WriteFile(h, "XY", 2, &n));
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(Position(h), 4);
  EXPECT_EQ(io_.SetFilePointer(h, 2, nullptr, FILE_END), 8u);
  // From the end, 6 + 2 is 8, so "Z" becomes the ninth byte and bytes 6 and 7 read as zero. The
  // count pointer may be null.
  EXPECT_TRUE(io_.WriteFile(h, "Z", 1, nullptr));
  // The length 9 is given because the literal holds zero bytes, at which a plain string conversion
  // would stop. The file is read while the handle is open, so a write must be visible before the
  // close.
  EXPECT_EQ(ReadFileString(file_), std::string("abXYef\0\0Z", 9));
  // SetEndOfFile cuts (or extends) at the position.
  EXPECT_EQ(io_.SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
  EXPECT_TRUE(io_.SetEndOfFile(h));
  EXPECT_EQ(ReadFileString(file_), "abX");
  // The seek alone does not lengthen the file; the SetEndOfFile after it does, from 3 bytes to 5.
  EXPECT_EQ(io_.SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
  EXPECT_TRUE(io_.SetEndOfFile(h));
  EXPECT_EQ(ReadFileString(file_), std::string("abX\0\0", 5));
  io_.CloseHandle(h);
}

TEST_F(HostFile, SeeksUseTheHighPartAsOneSigned64BitDistance) {
  HANDLE h = OpenWithContent("");
  // 5 GiB + 3: high 1, low 0x40000003.
  LONG high = 1;
  io_.SetLastError(kGarbage);
  // The return value is only the low half; the high half comes back through the pointer, which is
  // both input and output.
  EXPECT_EQ(io_.SetFilePointer(h, 0x40000003, &high, FILE_BEGIN), 0x40000003u);
  EXPECT_EQ(high, 1);
  EXPECT_TRUE(io_.WriteFile(h, "!", 1, nullptr));
  // One byte written at 0x140000003 makes the file 0x140000004 long.
  EXPECT_EQ(std::filesystem::file_size(file_), 0x140000004ull);
  // Back by 4 GiB: distance -2^32 is high -1, low 0.
  high = -1;
  // 0x140000004 less 0x100000000 is 0x40000004, so the high half drops to 0.
  EXPECT_EQ(io_.SetFilePointer(h, 0, &high, FILE_CURRENT), 0x40000004u);
  EXPECT_EQ(high, 0);
  // Without a high part the low part alone is signed.
  EXPECT_EQ(io_.SetFilePointer(h, -4, nullptr, FILE_CURRENT), 0x40000000u);
  // From the end, 64-bit.
  high = -1;
  // High -1 and low -1 together are the distance -1, not -1 added to -2^32. From the end at
  // 0x140000004 this lands on 0x140000003, where the "!" was written.
  EXPECT_EQ(io_.SetFilePointer(h, -1, &high, FILE_END), 0x40000003u);
  EXPECT_EQ(high, 1);
  char c = 0;
  DWORD n = 0;
  EXPECT_TRUE(io_.ReadFile(h, &c, 1, &n));
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(c, '!');
  io_.CloseHandle(h);
}

TEST_F(HostFile, PositionWithLowHalfAllOnesIsToldApartByClearedError) {
  HANDLE h = OpenWithContent("");
  LONG high = 0;
  io_.SetLastError(kGarbage);
  // With a high part given, the low part is unsigned. The low half of this valid position equals
  // the failure value, so callers can only tell success by the last error, and a successful seek
  // must therefore clear it.
  EXPECT_EQ(io_.SetFilePointer(h, -1, &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  // -1 with high 0 is 0xFFFFFFFF: a valid position.
  EXPECT_EQ(high, 0);
  EXPECT_EQ(io_.GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(Position(h), 0xFFFFFFFFll);
  io_.CloseHandle(h);
}

TEST_F(HostFile, RefusedSeeksLeaveThePositionAlone) {
  HANDLE h = OpenWithContent("abcdef");
  ASSERT_EQ(io_.SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);

  // One refused seek. The flag chooses between passing a pointer to the high part and passing
  // null, which also decides whether the low part is signed.
  struct Seek {
    LONG low;
    bool withHigh;
    LONG high;
    DWORD method;
    DWORD error;
  };
  // Counted from position 3 in a file of 6 bytes: 3 - 4, 0 - 1 and 6 - 7 all come to -1, and 3 -
  // 2^32 is negative too. Method 3 is one past FILE_END.
  const Seek refused[] = {
      {-4, false, 0, FILE_CURRENT, ERROR_NEGATIVE_SEEK},
      {-1, false, 0, FILE_BEGIN, ERROR_NEGATIVE_SEEK},
      {-7, false, 0, FILE_END, ERROR_NEGATIVE_SEEK},
      {0, true, -1, FILE_CURRENT, ERROR_NEGATIVE_SEEK},
      {0, false, 0, 3, ERROR_INVALID_PARAMETER},
  };
  for (const Seek& s : refused) {
    // Copied because the call may write to it and the rows are const.
    LONG high = s.high;
    io_.SetLastError(kGarbage);
    EXPECT_EQ(io_.SetFilePointer(h, s.low, s.withHigh ? &high : nullptr, s.method), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(io_.GetLastError(), s.error) << s.low << " " << s.method;
    // Checked after each row, since the next row's sum starts from position 3 again.
    EXPECT_EQ(Position(h), 3);
  }
  // Past 4 GiB with nowhere to put the high half.
  std::filesystem::resize_file(file_, 0x100000006ull);
  io_.SetLastError(kGarbage);
  // The end is now 0x100000006. Its high half, 1, cannot be returned without a pointer, so the
  // seek must fail rather than hand back a cut-off 6. The file grew by its path, so the size has
  // to be looked up at the time of the seek.
  EXPECT_EQ(io_.SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(io_.GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Position(h), 3);
  io_.CloseHandle(h);
}

TEST_F(HostFile, StaleAndBogusHandlesAreInvalid) {
  HostIo other;
  WriteFileBytes(file_, "abc");
  HANDLE stale = Open(file_, kReadWrite, OPEN_EXISTING);
  ASSERT_TRUE(io_.CloseHandle(stale));
  HANDLE foreign = other.CreateFileA(file_.c_str(), GENERIC_READ, kShareAll, OPEN_EXISTING, 0);
  ASSERT_NE(foreign, INVALID_HANDLE_VALUE);
  // A new handle never takes the closed one's value.
  HANDLE fresh = Open(file_, kReadWrite, OPEN_EXISTING);
  // If values were reused, code still holding the old handle would silently act on the new file.
  EXPECT_NE(fresh, stale);

  // Four kinds of bad handle: closed, the failure value, null, and one that is open in another
  // backend. Each call gets garbage as the last error first, so a code from the call before it
  // cannot pass for its own.
  for (HANDLE bad : {stale, INVALID_HANDLE_VALUE, static_cast<HANDLE>(nullptr), foreign}) {
    char buffer[4];
    DWORD n = 9;
    io_.SetLastError(kGarbage);
    EXPECT_FALSE(io_.ReadFile(bad, buffer, 1, &n));
    EXPECT_EQ(io_.GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(n, 0u);
    io_.SetLastError(kGarbage);
    EXPECT_FALSE(io_.WriteFile(bad, "x", 1, &n));
    EXPECT_EQ(io_.GetLastError(), ERROR_INVALID_HANDLE);
    io_.SetLastError(kGarbage);
    EXPECT_EQ(io_.SetFilePointer(bad, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(io_.GetLastError(), ERROR_INVALID_HANDLE);
    io_.SetLastError(kGarbage);
    EXPECT_FALSE(io_.SetEndOfFile(bad));
    EXPECT_EQ(io_.GetLastError(), ERROR_INVALID_HANDLE);
    io_.SetLastError(kGarbage);
    // This request takes no buffers, so the handle is the only argument that can be wrong.
    EXPECT_FALSE(io_.DeviceIoControl(bad, FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(io_.GetLastError(), ERROR_INVALID_HANDLE);
    io_.SetLastError(kGarbage);
    EXPECT_FALSE(io_.CloseHandle(bad));
    EXPECT_EQ(io_.GetLastError(), ERROR_INVALID_HANDLE);
  }
  // The refused calls, CloseHandle among them, must not have closed or moved the good handle.
  EXPECT_EQ(Read(fresh, 3), "abc");
  io_.CloseHandle(fresh);
  other.CloseHandle(foreign);
  EXPECT_EQ(io_.OpenHandleCount(), 0u);
  EXPECT_EQ(ReadFileString(file_), "abc");
}

TEST_F(HostFile, DeviceRequestOnAPlainFileIsInvalidFunction) {
  HANDLE h = OpenWithContent("abc");
  DISK_GEOMETRY g{};
  // Nonzero, so the check below shows that a failed request sets the returned size to 0. The
  // handle itself is valid, hence ERROR_INVALID_FUNCTION and not ERROR_INVALID_HANDLE.
  DWORD returned = 5;
  io_.SetLastError(kGarbage);
  EXPECT_FALSE(io_.DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof g, &returned));
  EXPECT_EQ(io_.GetLastError(), ERROR_INVALID_FUNCTION);
  EXPECT_EQ(returned, 0u);
  io_.CloseHandle(h);
}

struct ShareCase {
  const char* name;
  DWORD firstAccess, firstShare, secondAccess, secondShare, secondCreation;
  bool secondOpens;
};

void PrintTo(const ShareCase& x, std::ostream* os) { *os << x.name; }

class HostSharing : public HostFile, public ::testing::WithParamInterface<ShareCase> {};

// Sharing is checked both ways: the second access must fit the first share mode, and the first
// access must fit the second share mode.
TEST_P(HostSharing, SecondOpenRespectsTheFirst) {
  const ShareCase& s = GetParam();
  WriteFileBytes(file_, "keep");
  HANDLE first = Open(file_, s.firstAccess, OPEN_EXISTING, s.firstShare);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  HANDLE second = Open(file_, s.secondAccess, s.secondCreation, s.secondShare);
  EXPECT_EQ(second != INVALID_HANDLE_VALUE, s.secondOpens);
  if (second == INVALID_HANDLE_VALUE) {
    // The sharing check has to come before truncation. With CREATE_ALWAYS in the wrong order,
    // "keep" would be lost although the open was refused.
    EXPECT_EQ(io_.GetLastError(), ERROR_SHARING_VIOLATION);
    // Refused before anything was replaced.
    EXPECT_EQ(ReadFileString(file_), "keep");
  } else {
    io_.CloseHandle(second);
  }
  io_.CloseHandle(first);
  // Once the first handle is gone the file opens again.
  HANDLE again = Open(file_, s.secondAccess, OPEN_EXISTING, s.secondShare);
  // Closing a handle must also drop its sharing claim. The reopening uses OPEN_EXISTING whatever
  // the row's creation value was.
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  io_.CloseHandle(again);
}

// In ReaderNotSharingWithWriter the first handle shares everything, but the second shares only
// reading while the first already writes, so it is refused. In the two query rows access 0 takes
// no part in the check, even beside share mode 0.
INSTANTIATE_TEST_SUITE_P(
    Table, HostSharing,
    ::testing::Values(
        // The image file as the drive session creates it: write, read sharing.
        ShareCase{"ReaderBesideSharedWriter", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, kShareAll, OPEN_EXISTING, true},
        ShareCase{"SecondWriterBesideSharedWriter", GENERIC_WRITE, FILE_SHARE_READ, GENERIC_WRITE, kShareAll, OPEN_EXISTING, false},
        ShareCase{"ReaderBesideExclusive", kReadWrite, 0, GENERIC_READ, kShareAll, OPEN_EXISTING, false},
        ShareCase{"ReplaceBesideReadShare", GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, kShareAll, CREATE_ALWAYS, false},
        ShareCase{"ReaderNotSharingWithWriter", GENERIC_WRITE, kShareAll, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, false},
        ShareCase{"TwoReaders", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, true},
        ShareCase{"TwoSharingWriters", kReadWrite, kShareAll, kReadWrite, kShareAll, OPEN_EXISTING, true},
        ShareCase{"QueryBesideExclusive", kReadWrite, 0, 0, 0, OPEN_EXISTING, true},
        ShareCase{"ExclusiveBesideQuery", 0, 0, kReadWrite, 0, OPEN_EXISTING, true}),
    [](const ::testing::TestParamInfo<ShareCase>& info) { return std::string(info.param.name); });

TEST(HostIoProcess, LastErrorIsPerThreadAndErrorModeReturnsThePrevious) {
  HostIo io;
  io.SetLastError(ERROR_CRC);
  // Garbage at first, so ERROR_SUCCESS below proves that the thread ran and started with a clear
  // error of its own, not the ERROR_CRC set here.
  DWORD seenByOther = kGarbage;
  std::thread other([&] {
    seenByOther = io.GetLastError();
    io.SetLastError(ERROR_NOT_READY);
  });
  other.join();
  EXPECT_EQ(seenByOther, ERROR_SUCCESS);
  EXPECT_EQ(io.GetLastError(), ERROR_CRC);

  const UINT mode = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
  // Each call returns the mode set by the one before: 0, then the two flags, then 0 again.
  EXPECT_EQ(io.SetErrorMode(mode), 0u);
  EXPECT_EQ(io.SetErrorMode(0), mode);
  EXPECT_EQ(io.SetErrorMode(0), 0u);
}

TEST(HostIoProcess, ThreadsOpeningAndClosingGetDistinctHandles) {
  TempDir dir;
  HostIo io;
  constexpr int kThreads = 8;
  constexpr int kRounds = 50;
  // Each thread appends only to its own inner vector and the outer one keeps its size, so no lock
  // is needed.
  std::vector<std::vector<HANDLE>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // One file per thread, so share mode 0 cannot make the threads refuse each other.
      const std::string path = dir.File("f" + std::to_string(t));
      for (int i = 0; i < kRounds; ++i) {
        HANDLE h = io.CreateFileA(path.c_str(), GENERIC_WRITE, 0, OPEN_ALWAYS, 0);
        // A failed open is skipped here and shows later as a count below 50.
        if (h == INVALID_HANDLE_VALUE) continue;
        seen[t].push_back(h);
        io.WriteFile(h, "x", 1, nullptr);
        io.CloseHandle(h);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<HANDLE> all;
  std::size_t total = 0;
  for (const auto& v : seen) {
    EXPECT_EQ(v.size(), static_cast<std::size_t>(kRounds));
    total += v.size();
    all.insert(v.begin(), v.end());
  }
  // 8 threads times 50 rounds make 400 handles. The set is as large only if no value came twice,
  // not even after its handle was closed.
  EXPECT_EQ(all.size(), total);
  EXPECT_EQ(io.OpenHandleCount(), 0u);
}

// Counts the entries Linux lists for this process. The iterator's own descriptor is counted too,
// but equally in each call, so differences between two counts are exact.
std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(HostIoProcess, DestroyingTheBackendClosesWhatIsLeft) {
  TempDir dir;
  const std::string path = dir.File("left-open");
  const std::size_t before = OpenDescriptors();
  {
    // The inner block ends the backend's life before the last count, with its three handles still
    // open.
    HostIo io;
    for (const char* name : {"a", "b", "c"}) {
      HANDLE h = io.CreateFileA(dir.File(name).c_str(), GENERIC_WRITE, 0, CREATE_NEW, 0);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
    }
    EXPECT_EQ(io.OpenHandleCount(), 3u);
    // Each open file holds exactly one descriptor, so the handle count and the system's count must
    // agree.
    EXPECT_EQ(OpenDescriptors(), before + 3);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

// The name a partial image takes beside the file it did not replace: the
// extension stays last, and dots of folders or of a hidden name are no
// extension.
TEST(PartialName, SaysPartialBeforeTheExtensionAndCountsFromTheSecond) {
  // Number 1 is left out of the name; from 2 on it stands between "partial" and the extension. The
  // last row shows that a backslash ends a folder name just as a slash does.
  const struct {
    const char* path;
    int number;
    const char* expected;
  } rows[] = {
      {"keep.dsk", 1, "keep.partial.dsk"},
      {"keep.dsk", 2, "keep.partial.2.dsk"},
      {"dir/disk.v9t9.img", 1, "dir/disk.v9t9.partial.img"},
      {"keep", 1, "keep.partial"},
      {"dir.v2/keep", 1, "dir.v2/keep.partial"},
      {"dir/.hidden", 3, "dir/.hidden.partial.3"},
      {"C:\\images.old\\keep.dsk", 1, "C:\\images.old\\keep.partial.dsk"},
  };
  for (const auto& r : rows) EXPECT_EQ(PartialName(r.path, r.number), r.expected) << r.path;
}

}  // namespace
}  // namespace sx::platform
