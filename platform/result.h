// The outcome of work that can fail: success, or the system's error code
// (the suite's Win32 vocabulary, whatever the system) and the words for it.
// Callers build their own messages from it, so they keep their wording.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace sx::platform {

// A Win32 error code: 0 is success, and a failure with none to name is
// ERROR_GEN_FAILURE (31).
using ErrorCode = std::uint32_t;

class [[nodiscard]] Status {
 public:
  static constexpr ErrorCode kSuccess = 0;
  static constexpr ErrorCode kGeneralFailure = 31;

  // Success.
  Status() = default;
  static Status Failure(ErrorCode code, std::string text) { return Status(code, std::move(text)); }

  bool ok() const { return code_ == kSuccess; }
  explicit operator bool() const { return ok(); }
  ErrorCode code() const { return code_; }
  // The system's words for the failure; empty on success.
  const std::string& text() const { return text_; }

 private:
  Status(ErrorCode code, std::string text)
      : code_(code == kSuccess ? kGeneralFailure : code), text_(std::move(text)) {}

  ErrorCode code_ = kSuccess;
  std::string text_;
};

// A value, or the Status that says why there is none.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Status failure) : status_(std::move(failure)) {
    if (status_.ok()) status_ = Status::Failure(Status::kGeneralFailure, {});
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Status& status() const { return status_; }
  ErrorCode code() const { return status_.code(); }
  const std::string& text() const { return status_.text(); }

  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T&& operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace sx::platform
