// Device paths through the host backend: what reaches the provider, how
// the backend keeps the device position, and what happens without one.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_io.h"
#include "platform/scoped_io.h"
#include "tests/support/files.h"

namespace sx::platform {
namespace {

// Drives HostIo with a fake provider in place of real drives, and checks both sides of each call:
// what the caller gets back and what arrived at the drive. An open goes from HostIo to
// FakeProvider, which records it and hands out a FakeFile working on a FakeDrive. Tests steer the
// FakeDrive while the handle is open, to force short or failing transfers, and read its records
// afterwards. The last tests cover the process-wide Io() and the scopes that install and restore a
// backend or a provider.
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
// Planted as the last error before a call, so that a later check proves the call set the error
// itself, even when the expected value is ERROR_SUCCESS.
constexpr DWORD kGarbage = 0xBADC0DE;

// The arguments of one provider open. The path is a string of its own because the provider
// receives only a view.
struct OpenCall {
  std::string path;
  DWORD access, share, creation, flags;
};

// One device request as the drive received it, with the input bytes copied because the caller's
// record may be gone when the test looks.
struct ControlCall {
  DWORD code;
  std::vector<unsigned char> in;
  DWORD outSize;
};

// A drive of plain bytes. A read or write is cut short at `shortAt` bytes
// and then fails with `failWith` when that is set.
struct FakeDrive {
  // Eight sectors of 512 bytes, far less than the geometry reported by FakeFile::Control; the two
  // are not connected.
  std::vector<unsigned char> bytes = std::vector<unsigned char>(4096);
  // Reads and writes share this list in call order, which lets a test check the whole run of
  // positions at once.
  std::vector<std::uint64_t> offsets;
  std::vector<ControlCall> controls;
  // Unset means no limit, while 0 is a real limit at which nothing moves.
  std::optional<DWORD> shortAt;
  DWORD failWith = ERROR_SUCCESS;
  // Raised and lowered by FakeFile's constructor and destructor, so it shows whether closing a
  // handle really destroyed the provider's file.
  int openFiles = 0;
};

// Keeps only a reference to its drive, so the drive must outlive it; its destructor still writes
// to the drive's counter.
class FakeFile : public DeviceFile {
 public:
  explicit FakeFile(FakeDrive& drive) : drive_(drive) { ++drive_.openFiles; }
  ~FakeFile() override { --drive_.openFiles; }

  // The bytes are copied and counted before Finish decides on failure, so a failing read can still
  // report a part that arrived.
  bool Read(std::uint64_t offset, void* buffer, DWORD size, DWORD& done, DWORD& error) override {
    drive_.offsets.push_back(offset);
    done = Span(offset, size);
    std::memcpy(buffer, drive_.bytes.data() + offset, done);
    return Finish(error);
  }
  bool Write(std::uint64_t offset, const void* buffer, DWORD size, DWORD& done, DWORD& error) override {
    drive_.offsets.push_back(offset);
    done = Span(offset, size);
    std::memcpy(drive_.bytes.data() + offset, buffer, done);
    return Finish(error);
  }
  bool Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD& returned,
               DWORD& error) override {
    // With a null input and size 0 both ends of the range are equal, and the record gets an empty
    // vector.
    const auto* b = static_cast<const unsigned char*>(in);
    // Recorded before the code is looked at, so a request that fails below still counts as having
    // reached the drive.
    drive_.controls.push_back({code, std::vector<unsigned char>(b, b + inSize), outSize});
    if (code == IOCTL_DISK_GET_DRIVE_GEOMETRY) {
      if (outSize < sizeof(DISK_GEOMETRY)) {
        error = ERROR_INSUFFICIENT_BUFFER;
        return false;
      }
      DISK_GEOMETRY g{};
      // 80 cylinders of 2 tracks, 18 sectors and 512 bytes make 1,474,560 bytes, the 1.44 MB
      // format that the media type names.
      g.Cylinders.QuadPart = 80;
      g.MediaType = F3_1Pt44_512;
      g.TracksPerCylinder = 2;
      g.SectorsPerTrack = 18;
      g.BytesPerSector = 512;
      std::memcpy(out, &g, sizeof g);
      returned = sizeof g;
      return true;
    }
    if (code == 0x00073C00) {  // claims more than the caller gave room for
      // For a room of 4 bytes this claims 104, which the backend must cut back to 4.
      returned = outSize + 100;
      return true;
    }
    // Other codes always fail, with the planted error if there is one. Tests of what gets through
    // must therefore look at the recorded controls, not at the result.
    error = drive_.failWith != ERROR_SUCCESS ? drive_.failWith : ERROR_INVALID_FUNCTION;
    return false;
  }

 private:
  // The bytes a transfer can move: the size asked for, cut at the end of the medium and then at
  // shortAt. At offset 3840 a request for 512 gives 256, and 100 when shortAt is 100.
  DWORD Span(std::uint64_t offset, DWORD size) const {
    // Past the end the room is 0; the subtraction alone would wrap to a huge unsigned number.
    std::uint64_t room = offset < drive_.bytes.size() ? drive_.bytes.size() - offset : 0;
    DWORD n = static_cast<DWORD>(std::min<std::uint64_t>(size, room));
    return drive_.shortAt ? std::min(n, *drive_.shortAt) : n;
  }
  // Leaves error untouched on success, so the last error seen by the caller has to come from the
  // backend.
  bool Finish(DWORD& error) {
    if (drive_.failWith == ERROR_SUCCESS) return true;
    error = drive_.failWith;
    return false;
  }

  FakeDrive& drive_;
};

class FakeProvider : public DeviceProvider {
 public:
  std::unique_ptr<DeviceFile> Open(std::string_view path, DWORD access, DWORD share, DWORD creation,
                                   DWORD flags, DWORD& error) override {
    // Recorded ahead of any refusal, so an empty list means that the backend never asked.
    opens.push_back({std::string(path), access, share, creation, flags});
    if (refuseWith != ERROR_SUCCESS) {
      error = refuseWith;
      return nullptr;
    }
    // In a path of six characters such as "\\.\A:" the letter is at index 4. Any other length
    // becomes '?', which no drive has, and so ends as file not found.
    auto it = drives.find(path.size() == 6 ? path[4] : '?');
    if (it == drives.end()) {
      error = ERROR_FILE_NOT_FOUND;
      return nullptr;
    }
    // Elements of a std::map stay where they are, so the reference held by the file stays good
    // while other drives are looked up.
    return std::make_unique<FakeFile>(it->second);
  }
  UINT DriveType(std::string_view root) override {
    roots.emplace_back(root);
    return DRIVE_REMOVABLE;
  }
  // One bit for each letter from A upwards: 0x3 stands for A and B, the drives in the map.
  DWORD LogicalDrives() override { return 0x3; }

  std::map<char, FakeDrive> drives{{'A', {}}, {'B', {}}};
  std::vector<OpenCall> opens;
  std::vector<std::string> roots;
  // Any other value makes each open fail with it, before the drive is looked up.
  DWORD refuseWith = ERROR_SUCCESS;
};

class HostDeviceRouting : public ::testing::Test {
 protected:
  HANDLE Open(const char* path, DWORD access) {
    io_.SetLastError(kGarbage);
    return io_.CreateFileA(path, access, 0, OPEN_EXISTING, FILE_FLAG_NO_BUFFERING);
  }
  // A move by 0 from the current position reports it without changing it. The high half goes
  // through an unsigned type before the shift: high 1 and low 3 give 4,294,967,299.
  std::int64_t Position(HANDLE h) {
    LONG high = 0;
    DWORD low = io_.SetFilePointer(h, 0, &high, FILE_CURRENT);
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low);
  }

  // The order of these members matters. io_ is destroyed first, then the provider is taken out,
  // and the drives go last, so a handle that a test left open can still reach its drive on the way
  // down.
  FakeProvider provider_;
  ScopedDeviceProvider installed_{&provider_};
  HostIo io_;
  // The same drive that open handles work on, so a change made here affects their next call.
  FakeDrive& a_ = provider_.drives['A'];
};

TEST_F(HostDeviceRouting, DevicePathsReachTheProviderWithTheLetterInUpperCase) {
  HANDLE h = io_.CreateFileA("\\\\.\\a:", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING,
                             FILE_FLAG_NO_BUFFERING | FILE_FLAG_RANDOM_ACCESS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(io_.GetLastError(), ERROR_SUCCESS);
  ASSERT_EQ(provider_.opens.size(), 1u);
  EXPECT_EQ(provider_.opens[0].path, "\\\\.\\A:");
  EXPECT_EQ(provider_.opens[0].access, GENERIC_READ);
  EXPECT_EQ(provider_.opens[0].share, FILE_SHARE_READ);
  EXPECT_EQ(provider_.opens[0].creation, OPEN_EXISTING);
  // Access, share, creation and flags must arrive exactly as given; only the path is rewritten.
  EXPECT_EQ(provider_.opens[0].flags, FILE_FLAG_NO_BUFFERING | FILE_FLAG_RANDOM_ACCESS);
  EXPECT_EQ(a_.openFiles, 1);
  EXPECT_TRUE(io_.CloseHandle(h));
  // Closing the handle ends the provider's file: media are saved on close.
  EXPECT_EQ(a_.openFiles, 0);

  // Windows takes the "\\?\" spelling of the device too.
  h = Open("\\\\?\\b:", GENERIC_READ);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(provider_.opens.back().path, "\\\\.\\B:");
  EXPECT_TRUE(io_.CloseHandle(h));
}

TEST_F(HostDeviceRouting, OtherNamesNeverReachTheProvider) {
  // Each name is close to a device but is not one: a root or a path below it, two letters, a
  // physical drive, a digit.
  for (const char* name : {"\\\\.\\A:\\", "\\\\.\\AB:", "\\\\.\\PhysicalDrive0", "\\\\.\\1:", "\\\\?\\A:\\x"}) {
    EXPECT_EQ(Open(name, 0), INVALID_HANDLE_VALUE) << name;
    EXPECT_EQ(io_.GetLastError(), ERROR_FILE_NOT_FOUND) << name;
  }
  EXPECT_TRUE(provider_.opens.empty());
}

TEST_F(HostDeviceRouting, ProviderRefusalGivesItsError) {
  // C: is a well-formed device name, so it does reach the provider, which has no such drive; the
  // next open is refused before any lookup.
  EXPECT_EQ(Open("\\\\.\\C:", GENERIC_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(io_.GetLastError(), ERROR_FILE_NOT_FOUND);
  provider_.refuseWith = ERROR_NOT_READY;
  EXPECT_EQ(Open("\\\\.\\A:", GENERIC_READ), INVALID_HANDLE_VALUE);
  EXPECT_EQ(io_.GetLastError(), ERROR_NOT_READY);
  // A refused open must not leave an entry in the handle table.
  EXPECT_EQ(io_.OpenHandleCount(), 0u);
}

TEST_F(HostDeviceRouting, ReadsAndWritesAreAtTheBackendsPosition) {
  // Every byte holds the number of its sector, so the first byte read tells where the read began.
  for (std::size_t i = 0; i < a_.bytes.size(); ++i) a_.bytes[i] = static_cast<unsigned char>(i / 512);
  HANDLE h = Open("\\\\.\\A:", kReadWrite);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);

  std::vector<unsigned char> buffer(512);
  DWORD n = 0;
  EXPECT_EQ(io_.SetFilePointer(h, 3 * 512, nullptr, FILE_BEGIN), 1536u);
  EXPECT_TRUE(io_.ReadFile(h, buffer.data(), 512, &n));
  EXPECT_EQ(n, 512u);
  EXPECT_EQ(buffer[0], 3);
  EXPECT_TRUE(io_.ReadFile(h, buffer.data(), 512, &n));
  EXPECT_EQ(buffer[0], 4);
  std::vector<unsigned char> ones(512, 0xEE);
  EXPECT_TRUE(io_.WriteFile(h, ones.data(), 512, &n));
  EXPECT_EQ(n, 512u);
  // The provider keeps no position; the backend passes one with each call and moves it on by 512
  // each time.
  EXPECT_EQ(a_.offsets, (std::vector<std::uint64_t>{1536, 2048, 2560}));
  EXPECT_EQ(a_.bytes[2560], 0xEE);
  // The last byte before the write still holds its sector number, so the write began exactly at
  // 2560.
  EXPECT_EQ(a_.bytes[2559], 4);
  EXPECT_EQ(Position(h), 3072);

  // Past the end of the medium: no check on the move, the read gives nothing.
  LONG high = 0;
  EXPECT_EQ(io_.SetFilePointer(h, 100 * 1024 * 1024, &high, FILE_BEGIN), 100u * 1024 * 1024);
  EXPECT_TRUE(io_.ReadFile(h, buffer.data(), 512, &n));
  EXPECT_EQ(n, 0u);
  // The position stays at 104,857,600, since it advances only by the bytes that moved, here none.
  EXPECT_EQ(Position(h), 100 * 1024 * 1024);
  io_.CloseHandle(h);
}

TEST_F(HostDeviceRouting, ShortAndFailedTransfersAdvanceByWhatMoved) {
  HANDLE h = Open("\\\\.\\A:", kReadWrite);
  std::vector<unsigned char> buffer(1024);
  DWORD n = 0;
  // A short transfer without an error is a success: 100 bytes of 1024, and the position follows
  // the count.
  a_.shortAt = 100;
  EXPECT_TRUE(io_.ReadFile(h, buffer.data(), 1024, &n));
  EXPECT_EQ(n, 100u);
  EXPECT_EQ(Position(h), 100);

  // A failed read still moves on by the 30 bytes it delivered, from 100 to 130.
  a_.shortAt = 30;
  a_.failWith = ERROR_CRC;
  io_.SetLastError(kGarbage);
  EXPECT_FALSE(io_.ReadFile(h, buffer.data(), 1024, &n));
  EXPECT_EQ(io_.GetLastError(), ERROR_CRC);
  EXPECT_EQ(n, 30u);
  EXPECT_EQ(Position(h), 130);

  // With nothing moved the position stays at 130, so a retry would go to the same place.
  a_.shortAt = 0;
  a_.failWith = ERROR_WRITE_PROTECT;
  EXPECT_FALSE(io_.WriteFile(h, buffer.data(), 512, &n));
  EXPECT_EQ(io_.GetLastError(), ERROR_WRITE_PROTECT);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(Position(h), 130);
  io_.CloseHandle(h);
}

TEST_F(HostDeviceRouting, DeviceRequestsPassThroughWithTheirRecords) {
  HANDLE h = Open("\\\\.\\A:", 0);
  DISK_GEOMETRY g{};
  DWORD returned = 0;
  io_.SetLastError(kGarbage);
  EXPECT_TRUE(io_.DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &g, sizeof g, &returned));
  // DISK_GEOMETRY is 8 bytes of cylinders and four fields of 4 bytes each.
  EXPECT_EQ(returned, 24u);
  EXPECT_EQ(g.SectorsPerTrack, 18u);
  EXPECT_EQ(g.MediaType, F3_1Pt44_512);

  // The count is optional; an over-long claim is cut to the room given.
  const DWORD tag = 0x11223344;
  EXPECT_TRUE(io_.DeviceIoControl(h, 0x00073C00, &tag, 4, &g, 4, &returned));
  EXPECT_EQ(returned, 4u);
  EXPECT_TRUE(io_.DeviceIoControl(h, 0x00073C00, nullptr, 0, nullptr, 0, nullptr));
  ASSERT_EQ(a_.controls.size(), 3u);
  EXPECT_EQ(a_.controls[1].code, 0x00073C00u);
  // The tag's bytes in little-endian order, lowest first, which shows that the input is passed on
  // as raw memory.
  EXPECT_EQ(a_.controls[1].in, (std::vector<unsigned char>{0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(a_.controls[1].outSize, 4u);

  // A refusal carries the provider's error.
  a_.failWith = ERROR_NOT_READY;
  io_.SetLastError(kGarbage);
  EXPECT_FALSE(io_.DeviceIoControl(h, FSCTL_LOCK_VOLUME, nullptr, 0, nullptr, 0, &returned));
  EXPECT_EQ(io_.GetLastError(), ERROR_NOT_READY);
  // The variable still held 4 from the earlier request, so the failing call must have cleared it.
  EXPECT_EQ(returned, 0u);
  io_.CloseHandle(h);
}

// One row of the access table; passes says whether the request reaches the drive, not whether it
// succeeds there.
struct RequestAccess {
  const char* name;
  DWORD access;
  DWORD code;
  bool passes;
};

// Without this, googletest would print the parameter as raw bytes.
void PrintTo(const RequestAccess& x, std::ostream* os) { *os << x.name; }

class HostDeviceRequestAccess : public HostDeviceRouting, public ::testing::WithParamInterface<RequestAccess> {};

// A request whose code demands read or write access is refused on a handle
// without it, before the driver sees it.
TEST_P(HostDeviceRequestAccess, NeedsTheAccessItsCodeDemands) {
  const RequestAccess& r = GetParam();
  HANDLE h = Open("\\\\.\\A:", r.access);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FORMAT_PARAMETERS p{};
  io_.SetLastError(kGarbage);
  // The result is ignored on purpose: the fake drive answers all of these codes with a failure,
  // and only its record tells whether the request got through.
  io_.DeviceIoControl(h, r.code, &p, sizeof p, nullptr, 0, nullptr);
  EXPECT_EQ(a_.controls.size(), r.passes ? 1u : 0u);
  if (!r.passes) {
    EXPECT_EQ(io_.GetLastError(), ERROR_ACCESS_DENIED);
  }
  io_.CloseHandle(h);
}

// Windows control codes carry the access they need in bits 14 and 15. Formatting needs read and
// write, verifying needs read, and codes with both bits clear, such as 0x00073D40, pass on a query
// handle.
INSTANTIATE_TEST_SUITE_P(
    Table, HostDeviceRequestAccess,
    ::testing::Values(RequestAccess{"FormatOnQueryHandle", 0, IOCTL_DISK_FORMAT_TRACKS, false},
                      RequestAccess{"FormatOnReadHandle", GENERIC_READ, IOCTL_DISK_FORMAT_TRACKS, false},
                      RequestAccess{"FormatOnReadWriteHandle", kReadWrite, IOCTL_DISK_FORMAT_TRACKS, true},
                      RequestAccess{"VerifyOnQueryHandle", 0, IOCTL_STORAGE_CHECK_VERIFY, false},
                      RequestAccess{"VerifyOnReadHandle", GENERIC_READ, IOCTL_STORAGE_CHECK_VERIFY, true},
                      RequestAccess{"LockOnQueryHandle", 0, FSCTL_LOCK_VOLUME, true},
                      RequestAccess{"DriverRequestOnQueryHandle", 0, 0x00073D40, true}),
    [](const ::testing::TestParamInfo<RequestAccess>& info) { return std::string(info.param.name); });

TEST_F(HostDeviceRouting, DataCallsOnAQueryHandleAndTruncationAreRefused) {
  HANDLE h = Open("\\\\.\\A:", 0);
  char buffer[16];
  DWORD n = 0;
  EXPECT_FALSE(io_.ReadFile(h, buffer, 16, &n));
  EXPECT_EQ(io_.GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(io_.WriteFile(h, buffer, 16, &n));
  EXPECT_EQ(io_.GetLastError(), ERROR_ACCESS_DENIED);
  // No offset recorded: both calls were refused before the drive was asked.
  EXPECT_TRUE(a_.offsets.empty());
  io_.CloseHandle(h);

  // Opened for writing, so the refusal of SetEndOfFile below comes from the device and not from
  // missing access.
  h = Open("\\\\.\\A:", kReadWrite);
  EXPECT_FALSE(io_.SetEndOfFile(h));
  EXPECT_EQ(io_.GetLastError(), ERROR_INVALID_FUNCTION);
  // A device has no end to seek from; a negative result is refused as for files.
  EXPECT_EQ(io_.SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(io_.GetLastError(), ERROR_INVALID_PARAMETER);
  // The handle is new and stands at 0, so the target would be -512.
  EXPECT_EQ(io_.SetFilePointer(h, -512, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(io_.GetLastError(), ERROR_NEGATIVE_SEEK);
  io_.CloseHandle(h);
}

TEST_F(HostDeviceRouting, DriveTypesOfRoots) {
  support::TempDir dir;
  const std::string file = dir.File("plain");
  support::WriteFileBytes(file, "x");
  struct Case {
    std::string root;
    UINT type;
  };
  const Case cases[] = {
      {"A:\\", DRIVE_REMOVABLE},
      {"b:\\", DRIVE_REMOVABLE},
      {"\\\\.\\A:\\", DRIVE_REMOVABLE},
      {"\\\\.\\A:", DRIVE_NO_ROOT_DIR},  // the trailing backslash is required
      {"a:", DRIVE_REMOVABLE},  // the current folder of A:
      {"AB:\\", DRIVE_NO_ROOT_DIR},
      {dir.Path().string(), DRIVE_FIXED},
      {"/", DRIVE_FIXED},
      {dir.File("missing"), DRIVE_NO_ROOT_DIR},
      {file, DRIVE_NO_ROOT_DIR},
      {"relative", DRIVE_NO_ROOT_DIR},
      {"", DRIVE_NO_ROOT_DIR},
  };
  for (const Case& c : cases) EXPECT_EQ(io_.GetDriveTypeA(c.root.c_str()), c.type) << c.root;
  // Only four of the twelve roots go to the provider, in upper case, and "a:" arrives completed to
  // "A:\". Folders and malformed names are decided without it.
  EXPECT_EQ(provider_.roots, (std::vector<std::string>{"A:\\", "B:\\", "\\\\.\\A:\\", "A:\\"}));
  EXPECT_EQ(io_.GetLogicalDrives(), 0x3u);
}

TEST(HostDeviceRoutingNoProvider, DevicesAreAbsent) {
  // Installing null stands for a host without devices: opens fail, no drive has a type and the
  // drive mask is empty.
  ScopedDeviceProvider none(nullptr);
  HostIo io;
  io.SetLastError(kGarbage);
  EXPECT_EQ(io.CreateFileA("\\\\.\\A:", 0, 0, OPEN_EXISTING, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(io.GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(io.GetDriveTypeA("A:\\"), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(io.GetLogicalDrives(), 0u);
  EXPECT_EQ(io.OpenHandleCount(), 0u);
}

// Counts calls, to tell which instance Io() hands out.
class CountingIo : public DeviceIo {
 public:
  HANDLE CreateFileA(const char*, DWORD, DWORD, DWORD, DWORD) override { return INVALID_HANDLE_VALUE; }
  BOOL DeviceIoControl(HANDLE, DWORD, const void*, DWORD, void*, DWORD, DWORD*) override { return FALSE; }
  BOOL ReadFile(HANDLE, void*, DWORD, DWORD*) override { return FALSE; }
  BOOL WriteFile(HANDLE, const void*, DWORD, DWORD*) override { return FALSE; }
  DWORD SetFilePointer(HANDLE, LONG, LONG*, DWORD) override { return INVALID_SET_FILE_POINTER; }
  BOOL SetEndOfFile(HANDLE) override { return FALSE; }
  BOOL CloseHandle(HANDLE) override { return FALSE; }
  BOOL MoveFileExA(const char*, const char*, DWORD) override { return FALSE; }
  BOOL DeleteFileA(const char*) override { return FALSE; }
  DWORD GetFileAttributesA(const char*) override { return INVALID_FILE_ATTRIBUTES; }
  DWORD GetLastError() override { return 0; }
  void SetLastError(DWORD) override {}
  DWORD FormatMessageA(DWORD, DWORD, DWORD, char*, DWORD) override { return 0; }
  UINT GetDriveTypeA(const char*) override { return DRIVE_UNKNOWN; }
  UINT SetErrorMode(UINT) override { return 0; }
  // The one call that counts; the other members just fail, or do nothing, so no test can depend on
  // them.
  DWORD GetLogicalDrives() override { return ++calls; }
  DWORD calls = 0;
};

TEST(ProcessWideIo, ScopesInstallAndRestoreInNestedOrder) {
  // The address is kept so that the end of the test can tell the very same instance came back.
  DeviceIo* builtIn = &Io();
  EXPECT_NE(dynamic_cast<HostIo*>(builtIn), nullptr);
  CountingIo outer, inner;
  {
    ScopedIo a(outer);
    EXPECT_EQ(&Io(), &outer);
    {
      ScopedIo b(inner);
      Io().GetLogicalDrives();
      EXPECT_EQ(inner.calls, 1u);
    }
    // Made after the inner scope has ended. That outer then counts exactly 1 shows that the
    // earlier call went to inner alone.
    Io().GetLogicalDrives();
    EXPECT_EQ(outer.calls, 1u);
  }
  EXPECT_EQ(&Io(), builtIn);
  SetIo(&outer);
  // Null does not leave the process without a backend; it brings back the built-in one.
  SetIo(nullptr);
  EXPECT_EQ(&Io(), builtIn);
}

TEST(ProcessWideIo, BuiltInBackendRoutesToTheInstalledProvider) {
  FakeProvider provider;
  {
    ScopedDeviceProvider installed(&provider);
    EXPECT_EQ(CurrentDeviceProvider(), &provider);
    HANDLE h = Io().CreateFileA("\\\\.\\B:", GENERIC_READ, 0, OPEN_EXISTING, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(provider.drives['B'].openFiles, 1);
    // Closed while the provider is still installed and alive, since the open file belongs to it.
    EXPECT_TRUE(Io().CloseHandle(h));
    EXPECT_EQ(provider.drives['B'].openFiles, 0);
  }
  EXPECT_EQ(CurrentDeviceProvider(), nullptr);
}

}  // namespace
}  // namespace sx::platform
