// The handler that ends the program when an exception leaves it uncaught (or another fault calls
// std::terminate). The standard library's own handler names the exception's type through the
// C++ name demangler, which with the formatted printing it needs is about 75 kB of each Windows
// program; this one says the same in fewer words, with the type's name as the compiler writes it.
// It takes the library's handler's place at link time, so it is linked into each program as an
// object file of its own, never from an archive (see CMakeLists.txt).
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace __gnu_cxx { // NOLINT(cert-dcl58-cpp): the library's link-time hook

void __verbose_terminate_handler() { // NOLINT(bugprone-reserved-identifier)
    static bool terminating = false; // a second call comes from a throw inside what()
    if (terminating) {
        std::fputs("terminate called recursively\n", stderr);
        std::abort();
    }
    terminating = true;
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) {
        std::fputs("terminate called without an active exception\n", stderr);
        std::abort();
    }
    std::fputs("terminate called after throwing an instance of '", stderr);
    std::fputs(type->name(), stderr);
    std::fputs("'\n", stderr);
    try {
        throw;
    } catch (const std::exception& e) {
        std::fputs("  what():  ", stderr);
        std::fputs(e.what(), stderr);
        std::fputs("\n", stderr);
    } catch (...) {
    }
    std::abort();
}

} // namespace __gnu_cxx
