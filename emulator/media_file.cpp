/*
 * Loads a medium from a host file and saves it back, either as an ImageDisk file or as a raw
 * sector image. The path's name selects the kind, and a raw image also needs a format identifier,
 * 0 being left for a blank medium in an empty file. Saving can change the caller's path and
 * format: a medium that neither candidate raw format can hold goes to a new .imd file beside the
 * old one. Failures come back as an empty or false result, with the reason in error when the
 * caller passed one.
 */
#include "emulator/media_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "emulator/host_files.h"
#include "emulator/imd.h"
#include "emulator/physical_formats.h"
#include "platform/floppy_driver.h"
#include "platform/whole_file.h"

namespace sx::emulator {

std::string FreeImdPath(const std::string& path) {
  // Another file of that name is not this medium's to replace.
  std::string imd = path + ".imd";
  // With disk.img.imd taken, the next names tried are disk.img.2.imd, disk.img.3.imd and so on.
  for (int n = 2; StatFile(imd).exists && n < 1000; ++n)
    imd = path + "." + std::to_string(n) + ".imd";
  return imd;
}

bool IsImdPath(const std::string& path) { return imd::IsImdPath(path); }

std::optional<std::string> ReadFileWithin(const std::string& path, std::size_t maxBytes,
                                          const std::string& what, std::string* error) {
  auto bytes = platform::ReadWholeFile(path, maxBytes);
  if (bytes) return std::move(*bytes);
  if (error) *error = path + ": " + FileFailureText(bytes.status(), maxBytes, what);
  return std::nullopt;
}

std::string FileFailureText(const platform::Status& failure, std::size_t maxBytes,
                            const std::string& what) {
  if (failure.code() != platform::kFileTooLarge) return failure.text();
  return "too large for " + what + " (more than " + std::to_string(maxBytes) + " bytes)";
}

namespace {

// A regular file of the format's size goes straight into the medium's
// sectors, a chunk at a time, instead of through a copy of the whole file;
// none for any other file, which the whole read then tells what is wrong
// with.
std::optional<Medium> StreamRaw(const std::string& path, const PhysicalFormat& format) {
  std::error_code ec;
  // The size must be exactly the format's; the error_code forms turn a missing file into an empty
  // result instead of an exception.
  if (!std::filesystem::is_regular_file(path, ec) || ec ||
      std::filesystem::file_size(path, ec) != format.TotalBytes() || ec)
    return std::nullopt;
  constexpr std::size_t kChunk = 65536;
  std::vector<char> buffer(kChunk);
  std::ifstream in;
  // The buffer is set before the file is opened, as some standard libraries ignore it afterwards.
  // It is declared ahead of the stream so that it outlives it.
  in.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  in.open(path, std::ios::binary);
  if (!in) return std::nullopt;
  return MediumFromRawPieces(format, [&](std::uint8_t* to, std::size_t n) {
    const auto count = static_cast<std::streamsize>(n);
    // A null target asks for n bytes to be skipped, which a seek does without reading them;
    // otherwise anything short of n bytes is a failure.
    if (to == nullptr) return static_cast<bool>(in.seekg(count, std::ios::cur));
    in.read(reinterpret_cast<char*>(to), count);
    return in.gcount() == count;
  });
}

std::optional<Medium> LoadRaw(const std::string& path, std::uint32_t format, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<Medium> {
    if (error) *error = why;
    return std::nullopt;
  };
  std::string why;
  if (format == 0) {
    std::error_code ec;
    // On failure file_size returns the largest value, which is above 0, so ec must be tested too.
    // A missing file then gets its own message from the read below.
    if (std::filesystem::file_size(path, ec) > 0 && !ec)
      return fail(path + ": a raw image needs its format identifier");
    if (!ReadFileWithin(path, 0, "a blank medium", &why)) return fail(why);
    return Medium{};
  }
  const PhysicalFormat* f = FindPhysicalFormat(format);
  const std::string id = platform::floppy::HexText(format);
  if (f == nullptr) return fail(path + ": format " + id + " is not one the driver knows");
  if (auto medium = StreamRaw(path, *f)) return medium;
  // Reached when streaming gave nothing; reading at most the format's size makes a longer file
  // fail with a message that names the limit.
  auto bytes = ReadFileWithin(path, f->TotalBytes(), "a raw image of format " + id, &why);
  if (!bytes) return fail(why);
  auto medium = MediumFromRaw(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), *f, &why);
  if (!medium) return fail(path + ": " + why);
  return medium;
}

}  // namespace

std::optional<Medium> LoadMediumFile(const std::string& path, std::uint32_t format,
                                     std::string* error) {
  try {
    // The format identifier plays no part for an ImageDisk file, which describes its own tracks.
    if (!IsImdPath(path)) return LoadRaw(path, format, error);
    return LoadImd(path);
  } catch (const ImdError& e) {
    if (error) *error = e.what();
  } catch (const std::bad_alloc&) {
    if (error) *error = path + ": not enough memory to load the medium";
  }
  return std::nullopt;
}

namespace {

bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes, std::string* error) {
  const platform::Status done = platform::ReplaceWholeFile(path, bytes);
  if (!done && error) *error = path + ": " + done.text();
  return done.ok();
}

bool SaveMedium(std::string& path, const Medium& medium, std::uint32_t& format,
                std::string* error) {
  auto saveImd = [&](const std::string& to) {
    try {
      SaveImd(medium, to);
      return true;
    } catch (const ImdError& e) {
      if (error) *error = e.what();
      return false;
    }
  };
  if (IsImdPath(path)) {
    if (!saveImd(path)) return false;
    format = 0;
    return true;
  }
  if (medium.Blank()) {
    // An empty file with format 0 is what LoadRaw takes for a blank medium, so the state survives
    // a save and a load.
    if (!ReplaceFile(path, {}, error)) return false;
    format = 0;
    return true;
  }
  // The caller's format is tried before the medium's own, and 0 is passed over. The list holds
  // copies, so setting format inside the loop does not disturb it; it is set only once the file is
  // written.
  for (std::uint32_t id : {format, medium.formatId}) {
    const PhysicalFormat* f = id != 0 ? FindPhysicalFormat(id) : nullptr;
    if (f == nullptr || !FitsRaw(medium, *f)) continue;
    const std::vector<std::uint8_t> raw = RawFromMedium(medium, *f);
    if (!ReplaceFile(path, raw, error)) return false;
    format = id;
    return true;
  }
  const std::string imd = FreeImdPath(path);
  if (!saveImd(imd)) return false;
  // Path and format change only after the save succeeded, so a failure leaves the caller with the
  // old pair. The old file itself is not written to.
  path = imd;
  format = 0;
  return true;
}

}  // namespace

bool SaveMediumFile(std::string& path, const Medium& medium, std::uint32_t& format,
                    std::string* error) {
  try {
    return SaveMedium(path, medium, format, error);
  } catch (const std::bad_alloc&) {
    if (error) *error = path + ": not enough memory to save the medium";
    return false;
  }
}

}  // namespace sx::emulator
