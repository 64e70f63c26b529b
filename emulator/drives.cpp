// The emulated drives as the platform layer's device provider: device
// paths and drive roots to drives, and what the rest of the tree asks of
// them. The drives' work is in the drive_*.cpp files beside this one.
#include "emulator/drives.h"

#include <filesystem>
#include <system_error>

#include "emulator/drive_state.h"
#include "platform/device_path.h"

namespace sx::emulator {

namespace {

// Drive A: is 0 and B: 1; -1 for any other letter or none.
int LetterIndex(std::optional<char> letter) {
  // An empty optional equals no character, so a path without a letter falls through to -1; only
  // capitals are compared.
  if (letter == 'A') return 0;
  if (letter == 'B') return 1;
  return -1;
}

int DevicePathIndex(std::string_view path) { return LetterIndex(platform::DevicePathLetter(path)); }

int RootIndex(std::string_view root) { return LetterIndex(platform::DriveRootLetter(root)); }

}  // namespace

EmulatedDrives::Impl::Impl() {
  // The index equals the drive's place in the array; DriveHoldingFile uses it to pick the matching
  // entry of the configuration.
  for (int i = 0; i < 2; ++i) drives[i].index = i;
}

EmulatedDrives::Impl::~Impl() = default;

EmulatedDrives::EmulatedDrives() : impl_(std::make_unique<Impl>()) {}
EmulatedDrives::~EmulatedDrives() = default;

std::unique_ptr<platform::DeviceFile> EmulatedDrives::Open(std::string_view path, DWORD access,
                                                           DWORD share, DWORD creation,
                                                           DWORD flags, DWORD& error) {
  std::lock_guard lock(impl_->mutex);
  const int index = DevicePathIndex(path);
  // Holds error by reference, so each path below sets error before it calls trace. A path that
  // names neither drive has no letter to trace and returns without it.
  auto trace = [&](char letter, bool ok) {
    TraceOpen(letter, access, share, creation, flags, ok, error);
  };
  if (index < 0) {
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  DriveState& d = impl_->drives[index];
  // Configuration and medium are refreshed only while no handle is open; a second open joins the
  // first on the same state, which must not change under it.
  if (d.handles == 0) {
    impl_->RefreshConfig();
    impl_->RefreshDrive(d);
  }
  if (!d.cfg.present) {
    error = ERROR_FILE_NOT_FOUND;
    trace(d.Letter(), false);
    return nullptr;
  }
  // Only the two dispositions that open an existing target as it is go through; CREATE_NEW,
  // CREATE_ALWAYS and TRUNCATE_EXISTING are refused.
  if (creation != OPEN_EXISTING && creation != OPEN_ALWAYS) {
    error = ERROR_INVALID_PARAMETER;
    trace(d.Letter(), false);
    return nullptr;
  }
  if (!impl_->SharingAllows(d, access, share)) {
    error = ERROR_SHARING_VIOLATION;
    trace(d.Letter(), false);
    return nullptr;
  }
  // Counted only after every refusal has returned, so a refused open leaves the number of handles
  // as it was.
  ++d.handles;
  error = ERROR_SUCCESS;
  trace(d.Letter(), true);
  return impl_->NewFile(index, access, share, flags);
}

UINT EmulatedDrives::DriveType(std::string_view root) {
  std::lock_guard lock(impl_->mutex);
  const int index = RootIndex(root);
  if (index < 0) return DRIVE_NO_ROOT_DIR;
  impl_->RefreshConfig();
  return impl_->config.drives[index].present ? DRIVE_REMOVABLE : DRIVE_NO_ROOT_DIR;
}

DWORD EmulatedDrives::LogicalDrives() {
  std::lock_guard lock(impl_->mutex);
  impl_->RefreshConfig();
  DWORD mask = 0;
  for (int i = 0; i < 2; ++i) {
    // Bit 0 stands for A: and bit 1 for B:, so both drives present give 3 and B: alone gives 2.
    if (impl_->config.drives[i].present) mask |= 1u << i;
  }
  return mask;
}

char EmulatedDrives::DriveHoldingFile(const std::string& path) {
  std::lock_guard lock(impl_->mutex);
  const Stamp file = StatFile(path);
  if (!file.exists) return 0;
  impl_->RefreshConfig();
  // The same file by any name: its device and inode, or on Windows its
  // volume and file index.
  auto same = [&](const std::string& medium) {
    // With an error_code a failed comparison is no exception; a medium that is missing counts as a
    // different file.
    std::error_code ec;
    return !medium.empty() && std::filesystem::equivalent(path, medium, ec);
  };
  for (const DriveState& d : impl_->drives) {
    const DriveConfig& c = impl_->config.drives[d.index];
    const bool configured = c.present && same(ResolveMediumPath(impl_->Path(), c.medium));
    // An open drive may still work on a medium the configuration no longer names, so the path it
    // holds counts as well.
    if (configured || (d.handles > 0 && same(d.mediumPath))) return d.Letter();
  }
  return 0;
}

std::string EmulatedDrives::ConfigPath() {
  std::lock_guard lock(impl_->mutex);
  return impl_->Path();
}

void EmulatedDrives::Forget() {
  std::lock_guard lock(impl_->mutex);
  for (auto& d : impl_->drives) {
    // Must come before the resets below, which drop unsaved changes along with the medium.
    impl_->SaveMedium(d);
    d.ResetDriverState();
    d.clock.reset();
    d.medium.reset();
    d.mediumLoaded = false;
    d.dirty = false;
    d.broken = false;
    d.mediaError.clear();
  }
  impl_->configPath.clear();
  impl_->configLoaded = false;
  impl_->config = DefaultDrivesConfig();
}

void EmulatedDrives::Reload() {
  // Forget takes and releases the mutex itself, so it is called before the lock below.
  Forget();
  std::lock_guard lock(impl_->mutex);
  impl_->RefreshConfig();
  for (auto& d : impl_->drives) impl_->RefreshDrive(d);
}

bool EmulatedDrives::Flush(std::string* error) {
  std::lock_guard lock(impl_->mutex);
  bool ok = true;
  for (auto& d : impl_->drives) {
    if (!impl_->SaveMedium(d)) {
      // The loop goes on after a failure so that the other drive is still written; when both fail,
      // error ends up with the text for B:.
      ok = false;
      if (error) *error = d.mediaError;
    }
  }
  return ok;
}

std::optional<Medium> EmulatedDrives::MediumIn(char letter) {
  std::lock_guard lock(impl_->mutex);
  const int index = LetterIndex(letter);
  if (index < 0) return std::nullopt;
  DriveState& d = impl_->drives[index];
  if (d.handles == 0) {
    impl_->RefreshConfig();
    impl_->RefreshDrive(d);
  }
  if (!d.cfg.present) return std::nullopt;
  // The caller gets a copy, which it can use after the mutex is released.
  return d.medium;
}

std::optional<std::uint64_t> EmulatedDrives::ClockMicros(char letter) {
  std::lock_guard lock(impl_->mutex);
  const int index = LetterIndex(letter);
  if (index < 0) return std::nullopt;
  DriveState& d = impl_->drives[index];
  if (d.handles == 0) {
    impl_->RefreshConfig();
    impl_->RefreshDrive(d);
  }
  if (!d.clock) return std::nullopt;
  return d.clock->Now();
}

std::optional<std::uint64_t> EmulatedDrives::DeviceMicros() {
  // Without a clock the emulated drives take no time at all.
  std::lock_guard lock(impl_->mutex);
  // A drive without a clock adds nothing, so the result always holds a value: clocks at 1500 and
  // 500 give 2000, no clocks give 0.
  std::uint64_t sum = 0;
  for (const DriveState& d : impl_->drives)
    if (d.clock) sum += d.clock->Now();
  return sum;
}

std::string EmulatedDrives::MediaError(char letter) {
  std::lock_guard lock(impl_->mutex);
  const int index = LetterIndex(letter);
  // Gives the text last recorded, without the refresh that MediumIn does first.
  return index < 0 ? std::string() : impl_->drives[index].mediaError;
}

void EmulatedDrives::SetBeforeVolumeLock(std::function<void(char)> hook) {
  std::lock_guard lock(impl_->mutex);
  impl_->beforeVolumeLock = std::move(hook);
}

EmulatedDrives& TheEmulatedDrives() {
  // Never destroyed: handles may outlive static destruction order.
  static EmulatedDrives& drives = *new EmulatedDrives;
  return drives;
}

}  // namespace sx::emulator
