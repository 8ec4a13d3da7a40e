#pragma once

// The plain C++ unit tests (doctest), built for Linux and for Windows alike.
#include <doctest/doctest.h>
#include <sstream>
#include <string>
#include <vector>

// Failed checks print byte lists and lists of values in full.
namespace doctest {
template <typename T> struct StringMaker<std::vector<T>> {
    static String convert(const std::vector<T>& values) {
        std::ostringstream out;
        out << '{';
        for (std::size_t i = 0; i < values.size(); ++i)
            out << (i ? ", " : "") << toString(values[i]).c_str();
        out << '}';
        return out.str().c_str();
    }
};

namespace detail {
// INFO() of a C string shows its text (doctest 2.4.9 shows the pointer).
template <> struct filldata<const char*> {
    static void fill(std::ostream* stream, const char* in) { *stream << (in ? in : "(null)"); }
};
template <> struct filldata<char*> {
    static void fill(std::ostream* stream, const char* in) { *stream << (in ? in : "(null)"); }
};
} // namespace detail
} // namespace doctest
