#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The earlier INI file, a vector of lines, kept as the reference that IniFile must match byte for
// byte: content() is what its UpdateFile() wrote. Section and key names match without regard to
// ASCII letter case and surrounding blanks; the first of duplicate sections or keys counts; lines
// starting with ";" are comments; a UTF-8 byte-order mark is skipped; CRLF, LF and CR line ends
// are read, and a file keeps its own.
class ReferenceIniFile {
public:
    explicit ReferenceIniFile(std::filesystem::path path);
    // Lines are views into the file's bytes held here: not to be copied or moved.
    ReferenceIniFile(const ReferenceIniFile&) = delete;
    ReferenceIniFile& operator=(const ReferenceIniFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The key's value with surrounding blanks (and one pair of quotes) removed; empty when the
    // file, the section or the key is missing, or the file cannot be read.
    std::string ReadString(std::string_view section, std::string_view key);

    // Sets the key's value in memory, adding the key after the last key of its section, or the
    // section at the end of the file, when missing.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // The whole file as the writes left it.
    std::string content();

private:
    struct Line {
        std::string_view text; // without its line end: into data_ or owned_
        std::string_view end;  // "\r\n", "\n", "\r" or "" (last line without one)
    };
    struct KeyPlace {
        std::size_t section; // line of the section header
        std::optional<std::size_t> key;
        std::size_t insertAt; // where a missing key goes
    };

    void load();
    std::optional<KeyPlace> find(std::string_view section, std::string_view key) const;
    std::string_view lineEnd(std::size_t pos) const;
    std::string_view own(std::string text);

    std::filesystem::path path_;
    bool loaded_ = false;
    std::string bom_;
    std::string data_;              // the file as read
    std::deque<std::string> owned_; // lines written since; a deque keeps their places
    std::vector<Line> lines_;
    struct Header {
        std::string name;
        std::size_t line;
    };
    mutable std::optional<std::vector<Header>> headers_; // section headers in file order
};
