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
} // namespace doctest
