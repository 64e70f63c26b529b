// The format query against the emulated drives: the driver only lists its
// extended formats to a client holding extended access, and it answers the
// media-types request with more-data while the buffer is too small.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "driver/requests.h"
#include "emulator/testing.h"
#include "formats/catalog.h"
#include "formats/ids.h"
#include "platform/device_io.h"
#include "tests/support/client_tag.h"

namespace sx::formats {
namespace {

using support::kClientTag;

constexpr std::uint32_t kFirstExtended = 0x0F100000;

bool Known(std::uint32_t id) {
  const auto ids = CatalogIdentifiers();
  return std::binary_search(ids.begin(), ids.end(), id);
}

bool HasId(const std::vector<DISK_GEOMETRY>& formats, std::uint32_t id) {
  return std::any_of(formats.begin(), formats.end(),
                     [&](const DISK_GEOMETRY& g) { return g.MediaType == id; });
}

class CatalogOnDrives : public testing::Test {
 protected:
  // The codes and output sizes of the requests in the trace, in order.
  struct Ioctl {
    std::uint32_t code;
    std::uint32_t out;
  };
  std::vector<Ioctl> Ioctls() const {
    static const std::regex line(R"(ioctl 0x([0-9A-Fa-f]{8}) in=\d+ out=(\d+))");
    std::vector<Ioctl> out;
    for (const std::string& l : drives_.TraceLines()) {
      std::smatch m;
      if (std::regex_search(l, m, line))
        out.push_back({static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16)),
                       static_cast<std::uint32_t>(std::stoul(m[2]))});
    }
    return out;
  }

  emulator::TestDrives drives_;
};

TEST_F(CatalogOnDrives, ListsExtendedFormatsUnderExtendedAccessThenEndsIt) {
  drives_.EnableTrace();
  const auto formats = QueryDriveFormats("\\\\.\\A:", kClientTag);

  ASSERT_GT(formats.size(), 16u) << "the drive should need the more-data retry";
  for (const DISK_GEOMETRY& g : formats) EXPECT_TRUE(Known(g.MediaType)) << std::hex << g.MediaType;
  EXPECT_TRUE(HasId(formats, 2));
  EXPECT_TRUE(HasId(formats, kDos144Ext));

  const auto ioctls = Ioctls();
  ASSERT_GE(ioctls.size(), 4u);
  EXPECT_EQ(ioctls.front().code, driver::kIoctlBeginExtendedAccess);
  EXPECT_EQ(ioctls.back().code, driver::kIoctlEndExtendedAccess);
  std::vector<std::uint32_t> sizes;
  for (const Ioctl& i : ioctls)
    if (i.code == IOCTL_STORAGE_GET_MEDIA_TYPES) sizes.push_back(i.out);
  ASSERT_GE(sizes.size(), 2u);
  for (std::size_t k = 0; k < sizes.size(); ++k) EXPECT_EQ(sizes[k], 384u << k);
  // The last reply fitted; the one before did not.
  EXPECT_LE(formats.size() * sizeof(DISK_GEOMETRY), sizes.back());
  EXPECT_GT(formats.size() * sizeof(DISK_GEOMETRY), sizes[sizes.size() - 2]);

  // Every row of the format page's list names its identifier.
  FormatList list;
  EXPECT_GE(AddDriveEntries(list, formats), formats.size());
  for (const FormatEntry& row : list) EXPECT_EQ(row.text.find("(Unknown)"), std::string::npos) << row.text;

  // Extended access ended with the query: asked directly now, the driver
  // lists its standard formats only.
  platform::DeviceIo& io = platform::Io();
  HANDLE h = io.CreateFileA("\\\\.\\A:", 0, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::vector<DISK_GEOMETRY> plain(formats.size());
  DWORD returned = 0;
  const BOOL ok = io.DeviceIoControl(h, IOCTL_STORAGE_GET_MEDIA_TYPES, nullptr, 0, plain.data(),
                                     static_cast<DWORD>(plain.size() * sizeof(DISK_GEOMETRY)),
                                     &returned);
  io.CloseHandle(h);
  ASSERT_TRUE(ok);
  plain.resize(returned / sizeof(DISK_GEOMETRY));
  ASSERT_FALSE(plain.empty());
  EXPECT_LT(plain.size(), formats.size());
  for (const DISK_GEOMETRY& g : plain) EXPECT_LT(g.MediaType, kFirstExtended) << std::hex << g.MediaType;
}

TEST_F(CatalogOnDrives, WithoutTheDriverOnlyStandardFormatsAreListed) {
  drives_.SetDriverInstalled(false);
  const auto formats = QueryDriveFormats("\\\\.\\A:", kClientTag);
  ASSERT_FALSE(formats.empty());
  for (const DISK_GEOMETRY& g : formats) EXPECT_LT(g.MediaType, kFirstExtended) << std::hex << g.MediaType;
  EXPECT_TRUE(HasId(formats, 2));
}

TEST_F(CatalogOnDrives, AbsentDriveListsNothing) {
  drives_.SetDrivePresent('B', false);
  EXPECT_TRUE(QueryDriveFormats("\\\\.\\B:", kClientTag).empty());
}

}  // namespace
}  // namespace sx::formats
