#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>

// A path type that holds the system's own string, as FilePath and std::filesystem::path do.
template <typename Path, typename String>
concept NativePath = requires(const Path& p) {
    { p.native() } -> std::convertible_to<const String&>;
};

// A path as the system names it: UTF-8 bytes on POSIX systems and the web, UTF-16 on Windows
// (where "/" and "\" both separate and "C:" or "\\server" starts a root). Only the few steps the
// program takes on paths; no text conversion here (see PathText.h), so that the Windows programs
// need none of the standard library's locale code.
class FilePath {
public:
#ifdef _WIN32
    using Char = wchar_t;
#else
    using Char = char;
#endif
    using String = std::basic_string<Char>;
    using View = std::basic_string_view<Char>;

    FilePath() = default;
    explicit FilePath(String native)
        : native_(std::move(native)) {}
    // From any path type that holds the same native string (std::filesystem::path in tests and
    // tools): no conversion is involved.
    template <typename Path>
    requires NativePath<Path, String>
    FilePath(const Path& path) // NOLINT(google-explicit-constructor)
        : native_(path.native()) {}

    const String& native() const {
        return native_;
    }
    const Char* c_str() const {
        return native_.c_str();
    }
    bool empty() const {
        return native_.empty();
    }

    // `name` in this folder, with one separator between them; `name` itself when it has a root
    // of its own (on Windows a rooted name without a drive keeps this path's drive).
    FilePath operator/(View name) const;
    FilePath operator/(const FilePath& name) const {
        return *this / View(name.native_);
    }
    FilePath& operator/=(View name) {
        return *this = *this / name;
    }

    // The path without its last name and the separators before it; a root stays itself, a single
    // relative name gives an empty path. A trailing separator ends an empty last name.
    FilePath Parent() const;
    bool HasParent() const {
        return !Parent().empty();
    }
    // The last name: after the last separator (or the drive), empty after a trailing separator.
    View FileName() const;
    // Whether the path starts at a root of the system: "/" on POSIX; a drive with a separator or a
    // "\\server" share on Windows.
    bool IsAbsolute() const;

    friend bool operator==(const FilePath&, const FilePath&) = default;

private:
    String native_;
};
