// A program's last word on what it did not expect: an exception that
// reaches the top becomes a message and a failed exit, never an abort.
#pragma once

#include <exception>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace sx::ui {

// What to tell the user of `failure`: "not enough memory" for an allocation
// that failed, else the exception's own text.
std::string UnexpectedFailureText(std::exception_ptr failure);

// `run()`'s exit status; when it throws, "`program`: " and the failure's
// text on `err`, and status 1.
int RunGuarded(std::ostream& err, std::string_view program, const std::function<int()>& run);

}  // namespace sx::ui
