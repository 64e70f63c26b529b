// Mending TI image files in place: cutting or extending one to the length
// its volume header asks for, and rewriting its header's geometry fields.
// Only existing files are opened, so nothing here ever creates a file.
#pragma once

#include <cstdint>
#include <string>

namespace sx::kestre {

// What became of one file; `reason` tells the user why it was left alone.
struct MendOutcome {
  bool done = false;
  std::string reason;  // one sentence: the system's text or the mender's
};

// The reasons of the mender's own.
inline constexpr char kTooShort[] = "It is shorter than 256 bytes.";
inline constexpr char kNoSectorCount[] = "Its volume header gives no valid sector count.";
inline constexpr char kHeaderChanged[] = "Its volume header has changed since it was listed.";
inline constexpr char kLengthChanged[] = "Its length has changed since it was listed.";

// What the report listed of a file: a change is made only to the file that
// still is so.
struct ListedImage {
  std::int64_t length = 0;       // the file's
  std::int64_t rightLength = 0;  // what its header asks for
  std::string key;               // its header's geometry, "40/2/9x256"
};

// Cuts or extends the image at `path` to the length its header asked for
// when it was listed; the bytes added are the system's. A file whose length
// or header is no longer as listed is left as it is, so that a file changed
// meanwhile is never cut.
MendOutcome SetFileLength(const std::string& path, const ListedImage& listed);

// The four geometry fields of a volume header.
struct HeaderGeometry {
  std::uint8_t tracks = 0;  // per side
  std::uint8_t sides = 0;
  std::uint8_t sectorsPerTrack = 0;
  std::uint8_t density = 0;  // 1 SD, 2 DD, 3 HD, 4 anything else
  friend bool operator==(const HeaderGeometry&, const HeaderGeometry&) = default;
};

// Sets bytes 12, 17, 18 and 19 of the header of the image at `path`; every
// other byte stays. A file no longer as listed is left as it is; a write
// that fails puts the old header back.
MendOutcome RewriteGeometry(const std::string& path, const ListedImage& listed,
                            const HeaderGeometry& geometry);

}  // namespace sx::kestre
