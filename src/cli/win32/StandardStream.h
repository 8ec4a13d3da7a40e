#pragma once

#include <string_view>

// Standard output or standard error of a console program, taking UTF-8: a console shows the
// text as written (through its UTF-16 interface, whatever its code page), and a file or pipe
// gets the bytes unchanged, with "\n" line ends as on every system.
class StandardStream {
public:
    enum class Which { Output, Error };
    explicit StandardStream(Which which);

    void write(std::string_view utf8) const;

private:
    void* handle_;
    bool console_;
};
