/*
 * Gives exceptions their message, origin address and class name.
 */
#include "iniedit/exception.h"

#include <utility>

namespace iniedit {

// Level 0 yields the address in this constructor's direct caller.
Exception::Exception(std::string message)
    : RaiseAddress(__builtin_return_address(0)), MessageText(std::move(message)) {}

const char* Exception::ClassName() const noexcept { return "Exception"; }

}  // namespace iniedit
