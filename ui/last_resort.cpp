/*
 * Runs a program's work and turns whatever it throws into one line on the error stream and exit
 * status 1.
 */
#include "ui/last_resort.h"

#include <new>
#include <ostream>

namespace sx::ui {

std::string UnexpectedFailureText(std::exception_ptr failure) {
  try {
    // An exception_ptr cannot be inspected, so it is thrown again for the handlers to sort by
    // type; it must not be null. bad_alloc comes first because it derives from std::exception.
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "not enough memory";
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an unexpected error";
  }
}

int RunGuarded(std::ostream& err, std::string_view program, const std::function<int()>& run) {
  try {
    return run();
  } catch (...) {
    err << program << ": " << UnexpectedFailureText(std::current_exception()) << "\n";
    return 1;
  }
}

}  // namespace sx::ui
