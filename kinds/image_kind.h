// The kinds of image file the field passes around, told by what a file holds
// rather than by its name: an ImageDisk file by its signature, the archive
// formats of other tools by their headers, and anything else as a plain
// sector image, whose format only its size can tell. The one table of
// signatures: the archives' readers (archives/) take their kinds from it.
// For files still to be made, the kind their extension asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sx::kinds {

enum class ImageKind {
  Plain,        // sectors one after another, no header
  ImageDisk,    // "IMD " and a comment
  CpcDsk,       // "MV - CPC"
  ExtendedDsk,  // "EXTENDED CPC DSK File"
  TeleDisk,     // "TD" or "td" (compressed) and the header's version
  CopyQm,       // "CQ\x14"
  Hfe,          // "HXCPICFE" or "HXCHFEV3"
  HxcMfm,       // "HXCMFM"
  Scp,          // "SCP" and a version
  Ipf,          // "CAPS"
  Woz,          // "WOZ1" or "WOZ2" and FF 0A 0D 0A
  TwoImg,       // "2IMG"
  Pce86f,       // "86BF"
  ApriDisk,     // "ACT Apricot disk image" 1A 04
  Qrst,         // "QRST"
  Ldbs,         // "LBS" 01 "DSK"
  Sap,          // "SYSTEME D'ARCHIVAGE PUKALL" after the first byte
  Ydsk,         // "<CPM_Disk>"
};

// What the suite knows of a kind.
struct KindInfo {
  ImageKind kind;
  std::string_view name;       // "ImageDisk", "HFE (HxC floppy emulator)"
  std::string_view extension;  // the usual one, lower case, without the dot; empty for Plain
  bool read;                   // the suite reads it into a disk or a drive
  bool written;                // the suite writes it
  // Whether the extension alone tells the kind: ".dsk" is also the plain
  // images of several machines.
  bool extensionTells;
};

const KindInfo& InfoOf(ImageKind kind);
// Every kind but Plain, in a fixed order.
std::span<const KindInfo> ArchiveKinds();

// How many leading bytes KindOfHead looks at; fewer are fine (a short file).
inline constexpr std::size_t kHeadBytes = 64;

// The kind whose signature `head` (a file's first bytes) starts with; Plain
// when none does.
ImageKind KindOfHead(std::span<const std::uint8_t> head);

// The kind of the file at `path`, from its first bytes and through the
// platform's file calls. Nothing when it cannot be opened or read: the
// platform's last error then says why.
std::optional<ImageKind> KindOfFile(const std::string& path);

// The extension of `path`'s last component, lower case, without the dot;
// empty when it has none.
std::string ExtensionOf(std::string_view path);

// The archive kind (any but Plain) whose usual extension `path` ends in,
// without regard to case; nothing for any other extension.
std::optional<ImageKind> ArchiveKindOfName(std::string_view path);

// "ImageDisk (.imd), HFE (.hfe), ...": the kinds the suite reads, for
// messages that list what is known.
std::string ReadableKindsText();

}  // namespace sx::kinds
