// The output of a command-line program as a terminal may be trusted with:
// whatever a message carries (a path the user typed, a medium name from
// the drives configuration, a name from a disk) reaches the terminal with
// its control sequences and bidirectional overrides escaped (SafeText), so
// that no message, whoever wrote it, can change the terminal or hide what
// it says. Line feeds and tabs pass: they are the messages' own layout.
#pragma once

#include <iostream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace sx::ui {

class SafeOutput {
 public:
  // Writes go on to `raw`, escaped; a write `raw` refuses fails here too.
  explicit SafeOutput(std::ostream& raw);
  ~SafeOutput();
  SafeOutput(const SafeOutput&) = delete;
  SafeOutput& operator=(const SafeOutput&) = delete;

  std::ostream& Stream() { return stream_; }

 private:
  friend void WriteControl(std::ostream& out, std::string_view control);
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
  std::ostream stream_;
};

// `control` (a progress line's carriage return) written to `out` as it is,
// also when `out` is a SafeOutput's stream.
void WriteControl(std::ostream& out, std::string_view control);

// The process's standard output and error streams made SafeOutputs for as
// long as the object lives, so that what any layer writes there (the
// emulated drives' reports among it) is escaped too.
class SafeStandardStreams {
 public:
  SafeStandardStreams();
  ~SafeStandardStreams();
  SafeStandardStreams(const SafeStandardStreams&) = delete;
  SafeStandardStreams& operator=(const SafeStandardStreams&) = delete;

 private:
  SafeOutput out_, err_;
  std::streambuf* savedOut_;
  std::streambuf* savedErr_;
};

}  // namespace sx::ui
