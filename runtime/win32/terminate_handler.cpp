// What ends the module when the C++ runtime gives up on a call (an exception
// that nothing catches, or one that leaves a noexcept function). The
// runtime's own handler prints the exception's demangled type to standard
// error first; a plug-in in a window application has no standard error to
// read, and that handler's demangler and printf are about a fifth of the
// module. Defined here, it takes the place of the runtime's, which the
// module then does not link at all.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
