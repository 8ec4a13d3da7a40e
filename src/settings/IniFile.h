#pragma once

#include "platform/FilePath.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// An INI text file, edited in place. Opening only records the path; the file is read when a key
// is first read or written and is never held open. Section and key names match without regard to
// ASCII letter case and surrounding blanks; the first of duplicate sections or keys counts; lines
// starting with ";" are comments; a UTF-8 byte-order mark is skipped; CRLF, LF and CR line ends
// are read, and a file keeps its own; a new one gets the system's (CRLF on Windows). Writes change
// only the key written and are committed by UpdateFile() all at once (StoreFile: the file keeps its
// identity).
//
// The file stays one buffer as read: only the section headers are found in it, the key lines
// only of the sections looked into, and writes are kept beside it until UpdateFile() stores the
// untouched spans and the new text together.
class IniFile {
public:
    explicit IniFile(FilePath path);
    // Reads `source` and writes `path`: a new file that starts from another one's content.
    IniFile(FilePath path, FilePath source);
    // Keys are views into the buffer held here: not to be copied or moved.
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const FilePath& path() const { return path_; }

    // The key's value with surrounding blanks (and one pair of quotes) removed; empty when the
    // file, the section or the key is missing, or the file cannot be read.
    std::string ReadString(std::string_view section, std::string_view key);

    // Sets the key's value, adding the key after the last key of its section, or the section at
    // the end of the file, when missing. Names and values are single lines; a key name holds no
    // "=" and starts with neither ";" nor "[", a section name holds no "]".
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // Writes pending changes through StoreFile. Raises EIniFileException "Unable to write to
    // <path>" on failure.
    void UpdateFile();

private:
    struct Header {
        std::size_t lineStart; // buffer offset of the header line
        std::size_t bodyStart; // after its line end
        std::string_view name; // trimmed, into the buffer
    };
    struct Key {
        std::string_view name;  // trimmed, into the buffer or `added`
        std::size_t valueStart; // buffer offset after "=" and its blanks
        std::size_t textEnd;    // buffer offset where the line's end begins
        bool changed = false;   // `value` replaces [valueStart, textEnd)
        std::string value;      // the new value, or an added key's
        std::string added;      // an added key's name
    };
    // A section looked into: its key lines indexed, its changes kept here.
    struct Section {
        static constexpr std::size_t Appended = std::size_t(-1);
        std::size_t header = Appended; // into headers_, or a section added at the file's end
        std::string appendedName;
        std::vector<std::unique_ptr<Key>> keys; // the file's key lines in order, then added keys
        std::size_t fileKeys = 0;
        std::size_t insertAt = 0; // buffer offset for added keys: after the last key line
    };

    void load();
    void findHeaders();
    Section* find(std::string_view name);
    static Key* findKey(Section& section, std::string_view name);
    std::string_view lineEndBefore(std::size_t offset) const;
    std::string_view firstLineEnd() const;

    FilePath source_;
    FilePath path_;
    bool loaded_ = false;
    bool unreadable_ = false; // exists but could not be read: never overwrite it
    bool dirty_ = false;
    std::unique_ptr<char[]> buffer_;                 // the file as read
    std::string_view data_;                          // its bytes
    std::size_t bodyStart_ = 0;                      // after a byte-order mark
    std::vector<Header> headers_;                    // in file order
    std::vector<std::unique_ptr<Section>> sections_; // looked into; appended ones in their order
};
