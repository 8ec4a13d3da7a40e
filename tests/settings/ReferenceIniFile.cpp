/*
 * Holds an INI file in memory as a list of lines, each split into its text and its line end, so
 * that a change touches only the lines concerned and the rest comes back byte for byte. Reading,
 * writing and content() all call load() first, which reads the file at most once; changes stay in
 * memory, and content() returns the result as one string. find() turns a section and a key into
 * line numbers for both reading and writing. The lines are views into data_ or owned_, so neither
 * may move its characters while lines_ is in use.
 */
#include "settings/ReferenceIniFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Folds only A to Z, whatever the locale. Other bytes must match exactly, so a Cyrillic name in
// another letter case is another name.
bool sameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// "[name]" (the closing bracket may be missing): the name, else nothing.
std::optional<std::string_view> sectionName(std::string_view line) {
    std::size_t first = 0;
    while (first < line.size() && isBlank(line[first]))
        ++first;
    if (first == line.size() || line[first] != '[')
        return std::nullopt; // most lines: no need to trim them
    const std::string_view t = trim(line);
    if (!t.starts_with('['))
        return std::nullopt;
    // For "[ Main ] x" the bracket is at 7, so six characters from 1 on give " Main ", trimmed to
    // "Main"; what follows the bracket is ignored. "[]" is a section with an empty name, not
    // "nothing".
    return trim(t.substr(1, t.find(']') == std::string_view::npos ? std::string_view::npos
                                                                  : t.find(']') - 1));
}

std::string keyLine(std::string_view key, std::string_view value) {
    return std::string(trim(key)) + "=" + std::string(value);
}

bool isComment(std::string_view line) {
    return trim(line).starts_with(';');
}

// "key=value": the key, else nothing.
std::optional<std::string_view> keyName(std::string_view line) {
    // Comes before the search for "=", because ";a=1" and "[a=b]" contain one without being keys.
    if (isComment(line) || sectionName(line))
        return std::nullopt;
    // The first "=" divides the line: "a=b=c" has the key "a" and the value "b=c".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return trim(line.substr(0, eq));
}

// Reads the whole file; nothing when it cannot be read or is not a regular file. `exists` tells
// whether there is one.
std::optional<std::string> readAll(const fs::path& path, bool& exists) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Only a definite "not found" counts as absent; a status that fails for another reason leaves
    // `exists` true.
    exists = status.type() != fs::file_type::not_found;
    if (ec || !fs::is_regular_file(status))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return data;
}

} // namespace

ReferenceIniFile::ReferenceIniFile(fs::path path)
    : path_(std::move(path)) {}

void ReferenceIniFile::load() {
    if (loaded_)
        return;
    // Set before reading, so a failed read is not tried again: the object then goes on as an empty
    // file.
    loaded_ = true;
    bool exists = false;
    std::optional<std::string> data = readAll(path_, exists);
    if (!data)
        return;
    data_ = std::move(*data);
    std::string_view rest = data_;
    if (rest.starts_with(Utf8Bom)) {
        // Kept apart from the lines, since a first line that began with these bytes would not be
        // seen as a section header.
        bom_ = Utf8Bom;
        rest.remove_prefix(Utf8Bom.size());
    }
    while (!rest.empty()) {
        // A plain scan: find_first_of calls memchr once per character here.
        const std::size_t cut = static_cast<std::size_t>(
            std::find_if(rest.begin(), rest.end(), [](char c) { return c == '\r' || c == '\n'; }) -
            rest.begin());
        if (cut == rest.size()) {
            lines_.push_back({rest, {}});
            break;
        }
        // CRLF is one line end, a lone CR or LF is one too, and each line keeps its own, so files
        // with mixed ends stay as they are.
        const std::size_t endLength = rest.substr(cut).starts_with("\r\n") ? 2 : 1;
        lines_.push_back({rest.substr(0, cut), rest.substr(cut, endLength)});
        rest.remove_prefix(cut + endLength);
    }
}

// The view lasts only while the string stays put. owned_ must therefore not move its elements as
// it grows, because short strings keep their characters inside the object.
std::string_view ReferenceIniFile::own(std::string text) {
    owned_.push_back(std::move(text));
    return owned_.back();
}

std::optional<ReferenceIniFile::KeyPlace> ReferenceIniFile::find(std::string_view section,
                                                                 std::string_view key) const {
    // The section headers, found in one pass and kept until lines are added.
    if (!headers_) {
        headers_.emplace();
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if (const auto name = sectionName(lines_[i].text))
                headers_->push_back({std::string(*name), i});
    }
    // The first section of that name wins; a later one with the same name is not searched.
    const auto header = std::find_if(headers_->begin(), headers_->end(),
                                     [&](const Header& h) { return sameName(h.name, section); });
    if (header == headers_->end())
        return std::nullopt;
    KeyPlace place{header->line, std::nullopt, 0};
    place.insertAt = place.section + 1;
    for (std::size_t i = place.section + 1; i < lines_.size() && !sectionName(lines_[i].text);
         ++i) {
        const auto name = keyName(lines_[i].text);
        if (!name)
            continue;
        place.insertAt = i + 1;
        if (!place.key && sameName(*name, key))
            place.key = i;
    }
    return place;
}

std::string ReferenceIniFile::ReadString(std::string_view section, std::string_view key) {
    load();
    const auto place = find(trim(section), trim(key));
    if (!place || !place->key)
        return {};
    const std::string_view line = lines_[*place->key].text;
    std::string_view value = trim(line.substr(line.find('=') + 1));
    // Blanks inside the quotes survive, as trimming came first. The size check keeps a lone quote
    // from counting as a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// The line end for a line inserted at `pos`: that of the line before it, so that the new line
// cannot join with the next one into a CRLF; else the file's first; else the platform's.
std::string_view ReferenceIniFile::lineEnd(std::size_t pos) const {
    if (pos > 0 && pos <= lines_.size() && !lines_[pos - 1].end.empty())
        return lines_[pos - 1].end;
    for (const Line& l : lines_)
        if (!l.end.empty())
            return l.end;
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

void ReferenceIniFile::WriteString(std::string_view section, std::string_view key,
                                   std::string_view value) {
    load();
    const auto place = find(trim(section), trim(key));
    if (place && place->key) {
        // Keep the key's spelling and the blanks after "=", replace the value.
        const std::string_view line = lines_[*place->key].text;
        std::size_t valueStart = line.find('=') + 1;
        while (valueStart < line.size() && isBlank(line[valueStart]))
            ++valueStart;
        // "X =  old" becomes "X =  new". The number of lines does not change, so the kept headers_
        // stay valid.
        lines_[*place->key].text =
            own(std::string(line.substr(0, valueStart)) + std::string(value));
        return;
    }
    const auto terminateLast = [&] {
        // Without this, a line added after "x=1" at the very end of the file would join it.
        // Position 0 makes lineEnd() skip the line before and take the file's first end or the
        // platform's.
        if (!lines_.empty() && lines_.back().end.empty())
            lines_.back().end = lineEnd(0);
    };
    if (place) {
        if (place->insertAt == lines_.size())
            terminateLast();
        const std::string_view end = lineEnd(place->insertAt);
        // An insertion shifts the lines after it, so the line numbers kept in headers_ no longer
        // hold.
        headers_.reset();
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(place->insertAt),
                      Line{own(keyLine(key, value)), end});
        return;
    }
    terminateLast();
    const std::string_view end = lineEnd(lines_.size());
    headers_.reset();
    lines_.push_back({own(std::string("[").append(trim(section)).append("]")), end});
    lines_.push_back({own(keyLine(key, value)), end});
}

std::string ReferenceIniFile::content() {
    load();
    std::size_t size = bom_.size();
    for (const Line& l : lines_)
        size += l.text.size() + l.end.size();
    std::string data;
    data.reserve(size);
    data += bom_;
    for (const Line& l : lines_) {
        data += l.text;
        data += l.end;
    }
    return data;
}
