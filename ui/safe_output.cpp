/*
 * Puts a stream buffer in front of another one and escapes text on its way through. Bytes gather
 * in pending_, Complete() decides how many may go, and Forward() sends those through SafeText to
 * the raw buffer, while WriteControl() takes a path round the escaping. SafeStandardStreams swaps
 * such buffers into std::cout and std::cerr and has to put the old ones back before its own are
 * destroyed.
 */
#include "ui/safe_output.h"

#include <cstdint>
#include <iostream>

#include "ui/printable.h"

namespace sx::ui {

class SafeOutput::Buffer : public std::streambuf {
 public:
  explicit Buffer(std::streambuf* raw) : raw_(raw) {}
  ~Buffer() override { Forward(pending_.size()); }

  bool WriteControl(std::string_view control) {
    // Pending text goes first, a cut sequence included, so that the control lands after what was
    // written before it.
    if (!Forward(pending_.size())) return false;
    if (auto* inner = dynamic_cast<Buffer*>(raw_)) return inner->WriteControl(control);
    return Put(control);
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    return Forward(Complete()) ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<std::size_t>(n));
    return Forward(Complete()) ? n : 0;
  }
  int sync() override { return Forward(Complete()) && raw_->pubsync() != -1 ? 0 : -1; }

 private:
  // What of the pending bytes does not end inside a UTF-8 sequence, which
  // the next write completes.
  std::size_t Complete() const {
    // With 61 E2 82 pending, 82 is a continuation byte and E2 opens a sequence of 3 of which only
    // 2 are there, so 1 byte may go.
    const std::size_t size = pending_.size();
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
      const auto b = static_cast<std::uint8_t>(pending_[size - back]);
      if (b < 0x80) return size;
      if (b < 0xC0) continue;
      const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      return length > back ? size - back : size;
    }
    return size;
  }
  bool Forward(std::size_t n) {
    if (n == 0) return true;
    const std::string shown = SafeText(std::string_view(pending_).substr(0, n));
    pending_.erase(0, n);
    return Put(shown);
  }
  bool Put(std::string_view text) {
    return raw_->sputn(text.data(), static_cast<std::streamsize>(text.size())) ==
           static_cast<std::streamsize>(text.size());
  }

  std::streambuf* raw_;
  std::string pending_;
};

SafeOutput::SafeOutput(std::ostream& raw)
    : buffer_(std::make_unique<Buffer>(raw.rdbuf())), stream_(buffer_.get()) {
  if (raw.flags() & std::ios::unitbuf) stream_.setf(std::ios::unitbuf);
}

SafeOutput::~SafeOutput() { stream_.flush(); }

SafeStandardStreams::SafeStandardStreams()
    : out_(std::cout), err_(std::cerr), savedOut_(std::cout.rdbuf()), savedErr_(std::cerr.rdbuf()) {
  std::cout.rdbuf(out_.Stream().rdbuf());
  std::cerr.rdbuf(err_.Stream().rdbuf());
}

SafeStandardStreams::~SafeStandardStreams() {
  std::cout.flush();
  std::cerr.flush();
  // The buffers are put back here, as the members die after this body and std::cout would keep a
  // dangling pointer.
  std::cout.rdbuf(savedOut_);
  std::cerr.rdbuf(savedErr_);
}

void WriteControl(std::ostream& out, std::string_view control) {
  if (auto* safe = dynamic_cast<SafeOutput::Buffer*>(out.rdbuf())) {
    if (!safe->WriteControl(control)) out.setstate(std::ios::badbit);
    return;
  }
  out << control;
}

}  // namespace sx::ui
