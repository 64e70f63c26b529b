// Image file kinds by signature and by extension.
#include "kinds/image_kind.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/device_io.h"

namespace sx::kinds {
namespace {

constexpr std::array<KindInfo, 18> kKinds{{
    {ImageKind::Plain, "plain sector image", "", true, true, false},
    {ImageKind::ImageDisk, "ImageDisk", "imd", true, true, true},
    {ImageKind::CpcDsk, "CPCEMU DSK", "dsk", false, false, false},
    {ImageKind::ExtendedDsk, "CPCEMU extended DSK", "dsk", false, false, false},
    {ImageKind::TeleDisk, "TeleDisk", "td0", false, false, true},
    {ImageKind::CopyQm, "CopyQM", "cqm", false, false, true},
    {ImageKind::Hfe, "HFE (HxC floppy emulator)", "hfe", false, false, true},
    {ImageKind::HxcMfm, "HxC MFM", "mfm", false, false, true},
    {ImageKind::Scp, "SuperCard Pro flux", "scp", false, false, true},
    {ImageKind::Ipf, "IPF (CAPS)", "ipf", false, false, true},
    {ImageKind::Woz, "WOZ", "woz", false, false, true},
    {ImageKind::TwoImg, "2IMG", "2mg", false, false, true},
    {ImageKind::Pce86f, "86F", "86f", false, false, true},
    {ImageKind::ApriDisk, "APRIDISK", "", false, false, false},
    {ImageKind::Qrst, "QRST", "", false, false, false},
    {ImageKind::Ldbs, "LibDsk block store", "", false, false, false},
    {ImageKind::Sap, "SAP", "", false, false, false},
    {ImageKind::Ydsk, "YAZE YDSK", "", false, false, false},
}};

bool StartsWith(std::span<const std::uint8_t> head, std::string_view signature,
                std::size_t at = 0) {
  return head.size() >= at + signature.size() &&
         std::equal(signature.begin(), signature.end(), head.begin() + at,
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// "TD" (or "td" when the rest is compressed), the volume sequence 0 and a
// version from 1.0 to 2.1, written as ten times it (21 is 2.1): two letters
// alone are too common a start.
bool IsTeleDisk(std::span<const std::uint8_t> head) {
  if (head.size() < 12) return false;
  if (!StartsWith(head, "TD") && !StartsWith(head, "td")) return false;
  return head[2] == 0 && head[4] >= 10 && head[4] <= 21;
}

bool IsScp(std::span<const std::uint8_t> head) {
  return StartsWith(head, "SCP") && head.size() >= 16;
}

bool IsWoz(std::span<const std::uint8_t> head) {
  static constexpr std::array<std::uint8_t, 4> kTail{0xFF, 0x0A, 0x0D, 0x0A};
  return (StartsWith(head, "WOZ1") || StartsWith(head, "WOZ2")) && head.size() >= 8 &&
         std::equal(kTail.begin(), kTail.end(), head.begin() + 4);
}

}  // namespace

const KindInfo& InfoOf(ImageKind kind) {
  for (const KindInfo& info : kKinds)
    if (info.kind == kind) return info;
  return kKinds[0];
}

std::span<const KindInfo> ArchiveKinds() { return std::span(kKinds).subspan(1); }

ImageKind KindOfHead(std::span<const std::uint8_t> head) {
  if (StartsWith(head, "IMD ")) return ImageKind::ImageDisk;
  if (StartsWith(head, "MV - CPC")) return ImageKind::CpcDsk;
  if (StartsWith(head, "EXTENDED CPC DSK File")) return ImageKind::ExtendedDsk;
  if (IsTeleDisk(head)) return ImageKind::TeleDisk;
  if (StartsWith(head, "CQ\x14")) return ImageKind::CopyQm;
  if (StartsWith(head, "HXCPICFE") || StartsWith(head, "HXCHFEV3")) return ImageKind::Hfe;
  if (StartsWith(head, "HXCMFM")) return ImageKind::HxcMfm;
  if (IsScp(head)) return ImageKind::Scp;
  if (StartsWith(head, "CAPS")) return ImageKind::Ipf;
  if (IsWoz(head)) return ImageKind::Woz;
  if (StartsWith(head, "2IMG")) return ImageKind::TwoImg;
  if (StartsWith(head, "86BF")) return ImageKind::Pce86f;
  if (StartsWith(head, "ACT Apricot disk image\x1a\x04")) return ImageKind::ApriDisk;
  if (StartsWith(head, "QRST")) return ImageKind::Qrst;
  if (StartsWith(head, std::string_view("LBS\x01" "DSK", 7))) return ImageKind::Ldbs;
  if (StartsWith(head, "SYSTEME D'ARCHIVAGE PUKALL", 1)) return ImageKind::Sap;
  if (StartsWith(head, "<CPM_Disk>")) return ImageKind::Ydsk;
  return ImageKind::Plain;
}

std::optional<ImageKind> KindOfFile(const std::string& path) {
  auto& io = platform::Io();
  const HANDLE h =
      io.CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (h == INVALID_HANDLE_VALUE || h == nullptr) return std::nullopt;
  std::array<std::uint8_t, kHeadBytes> head{};
  DWORD got = 0;
  const BOOL ok = io.ReadFile(h, head.data(), static_cast<DWORD>(head.size()), &got);
  const DWORD error = io.GetLastError();
  io.CloseHandle(h);
  if (!ok) {
    io.SetLastError(error);
    return std::nullopt;
  }
  return KindOfHead(std::span(head).first(got));
}

std::string ExtensionOf(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string extension(name.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

std::optional<ImageKind> ArchiveKindOfName(std::string_view path) {
  const std::string extension = ExtensionOf(path);
  if (extension.empty()) return std::nullopt;
  for (const KindInfo& info : ArchiveKinds())
    if (info.extensionTells && info.extension == extension) return info.kind;
  return std::nullopt;
}

std::string ReadableKindsText() {
  std::string text;
  for (const KindInfo& info : ArchiveKinds()) {
    if (!info.read) continue;
    if (!text.empty()) text += ", ";
    text += std::string(info.name) + " (." + std::string(info.extension) + ")";
  }
  return text;
}

}  // namespace sx::kinds
