/*
 * Looks up and changes single values of an INI text while leaving its other lines as they are.
 * Reading or writing a key first runs load(), which reads the file once and records its section
 * headers; find() then indexes a section's key lines when that section is first asked for. New
 * values are kept beside the buffer, and UpdateFile turns them into edits at buffer offsets and
 * passes the untouched spans and the new texts to StoreFile. Names and offsets refer to that one
 * buffer, so it must stay as read for the object's life.
 */
#include "settings/IniFile.h"

#include "platform/FileContent.h"
#include "platform/FileStore.h"
#include "platform/NewFileLineEnd.h"
#include "platform/PathText.h"
#include "settings/EIniFileException.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool isLineEnd(char c) {
    return c == '\r' || c == '\n';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view leadingBlanks(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && isBlank(s[n]))
        ++n;
    return s.substr(0, n);
}

// Only A to Z are folded, so the bytes of other UTF-8 letters must match exactly. The sizes are
// compared first because std::equal reads as many characters of b as a has.
bool sameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// The size test leaves a lone quote alone, since it is its own front and back. Quotes that differ,
// as in "a', stay too.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Where the line end at `pos` begins, from `pos` on: the end of the line's text.
std::size_t textEnd(std::string_view data, std::size_t pos) {
    while (pos < data.size() && !isLineEnd(data[pos]))
        ++pos;
    return pos;
}

// The line end that begins at `pos` (empty at the end of the data).
std::string_view lineEndAt(std::string_view data, std::size_t pos) {
    if (pos >= data.size())
        return {};
    // CR LF is one line end of two characters; a CR or LF alone is one. The character at pos is
    // not tested, so callers pass a position that textEnd gave.
    return data.substr(pos,
                       data[pos] == '\r' && pos + 1 < data.size() && data[pos + 1] == '\n' ? 2 : 1);
}

} // namespace

// source_ is declared before path_ and so is set first: it copies the path before path_ moves it
// away.
IniFile::IniFile(FilePath path)
    : source_(path)
    , path_(std::move(path)) {}

IniFile::IniFile(FilePath path, FilePath source)
    : source_(std::move(source))
    , path_(std::move(path)) {}

void IniFile::load() {
    if (loaded_)
        return;
    // Set before the read, so a file that is missing or fails to read is not tried again; the
    // object then works on an empty text.
    loaded_ = true;
    bool exists = false;
    std::optional<FileContent> bytes = ReadWholeFile(source_, exists);
    // A file that cannot be read is never overwritten; another file's content need not be there.
    unreadable_ = exists && !bytes && source_ == path_;
    if (!bytes)
        return;
    buffer_ = std::move(bytes->data);
    data_ = std::string_view(buffer_.get(), bytes->size);
    // Offsets still count from the mark itself, so the first span that UpdateFile copies carries
    // it along, while searches begin behind it at offset 3.
    if (data_.starts_with(Utf8Bom))
        bodyStart_ = Utf8Bom.size();
    findHeaders();
}

// A section header is a line whose first character after blanks is "["; its name runs to the
// first "]", or to the line's end when there is none. memchr finds the few "[" of a file fast.
void IniFile::findHeaders() {
    const char* base = data_.data();
    std::size_t pos = bodyStart_;
    while (pos < data_.size()) {
        const void* hit = std::memchr(base + pos, '[', data_.size() - pos);
        if (!hit)
            break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        std::size_t start = at;
        while (start > bodyStart_ && isBlank(base[start - 1]))
            --start;
        // A "[" behind other text, as in "a=[1]", opens no section. Comparing with bodyStart_
        // first keeps base[start - 1] from looking before the body.
        if (start != bodyStart_ && !isLineEnd(base[start - 1])) {
            pos = at + 1;
            continue;
        }
        const std::size_t end = textEnd(data_, at);
        const std::string_view text = trim(data_.substr(at, end - at));
        // The position counts from the "[" at 0: in "[ab]" it is 3, so the name is the 2
        // characters from 1 on. Without "]" the count stays npos and takes the rest of the line.
        const std::size_t close = text.find(']');
        headers_.push_back(
            {start, end + lineEndAt(data_, end).size(),
             trim(text.substr(1, close == std::string_view::npos ? close : close - 1))});
        // Going on from the line's end skips any further "[" in the header line.
        pos = end;
    }
}

IniFile::Section* IniFile::find(std::string_view name) {
    for (std::size_t h = 0; h < headers_.size(); ++h) {
        if (!sameName(headers_[h].name, name))
            continue;
        // A section is known by its header's index, so a second lookup returns the same object
        // with the changes kept in it.
        for (const auto& s : sections_)
            if (s->header == h)
                return s.get();
        // First look into this section: index its key lines.
        auto section = std::make_unique<Section>();
        section->header = h;
        const std::size_t end = h + 1 < headers_.size() ? headers_[h + 1].lineStart : data_.size();
        section->insertAt = headers_[h].bodyStart;
        // With "[A]" and "x = 1", each ended by LF, the key line starts at 4 and its "=" is at 6;
        // the value runs from 8 to 9, and insertAt becomes 10. Lines without "=" are passed over.
        for (std::size_t pos = headers_[h].bodyStart; pos < end;) {
            const std::size_t lineEnd = textEnd(data_, pos);
            const std::string_view line = data_.substr(pos, lineEnd - pos);
            const std::size_t next = lineEnd + lineEndAt(data_, lineEnd).size();
            const std::size_t eq = line.find('=');
            if (eq != std::string_view::npos && !trim(line).starts_with(';')) {
                std::size_t valueStart = pos + eq + 1;
                while (valueStart < lineEnd && isBlank(data_[valueStart]))
                    ++valueStart;
                auto key = std::make_unique<Key>();
                key->name = trim(line.substr(0, eq));
                key->valueStart = valueStart;
                key->textEnd = lineEnd;
                section->keys.push_back(std::move(key));
                // Moves on at key lines only, so added keys go above the blank lines and comments
                // that end the section.
                section->insertAt = next;
            }
            pos = next;
        }
        // Marks the border in keys: entries before it have spans in the buffer, those that
        // WriteString appends later have none.
        section->fileKeys = section->keys.size();
        sections_.push_back(std::move(section));
        return sections_.back().get();
    }
    // A section added by WriteString has no header in the buffer and is matched by its own name,
    // so further keys for it join the same section.
    for (const auto& s : sections_)
        if (s->header == Section::Appended && sameName(s->appendedName, name))
            return s.get();
    return nullptr;
}

IniFile::Key* IniFile::findKey(Section& section, std::string_view name) {
    for (const auto& key : section.keys)
        if (sameName(key->name, name))
            return key.get();
    return nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key) {
    load();
    Section* s = find(trim(section));
    const Key* k = s ? findKey(*s, trim(key)) : nullptr;
    if (!k)
        return {};
    // A pending value is read back before UpdateFile stores it. An added key must take this way,
    // as its offsets of size_t(-1) lie outside the buffer.
    const std::string_view value = k->changed || !k->added.empty() || k->valueStart > data_.size()
                                       ? std::string_view(k->value)
                                       : data_.substr(k->valueStart, k->textEnd - k->valueStart);
    return std::string(unquote(trim(value)));
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    load();
    // Set even when the new value equals the old one, so the next UpdateFile stores the file in
    // that case too.
    dirty_ = true;
    section = trim(section);
    key = trim(key);
    Section* s = find(section);
    if (!s) {
        sections_.push_back(std::make_unique<Section>());
        s = sections_.back().get();
        s->appendedName = section;
    }
    if (Key* k = findKey(*s, key)) {
        // Keep the key's spelling and the blanks after "=", replace the value.
        k->value = (k->changed ? std::string(leadingBlanks(k->value)) : std::string()) +
                   std::string(value);
        k->changed = true;
        return;
    }
    // The key is allocated on its own because its name is a view of its own string: if the Key
    // itself moved when the vector grows, that view could dangle.
    auto added = std::make_unique<Key>();
    added->added = key;
    added->name = added->added;
    added->valueStart = added->textEnd = std::size_t(-1);
    added->value = value;
    added->changed = true;
    s->keys.push_back(std::move(added));
}

// The end of the line that ends right before `offset`; empty at the end of a last line without
// one.
std::string_view IniFile::lineEndBefore(std::size_t offset) const {
    if (offset <= bodyStart_ || !isLineEnd(data_[offset - 1]))
        return {};
    // The test against bodyStart_ keeps the look at the character before the LF inside the body.
    if (data_[offset - 1] == '\n' && offset - 1 > bodyStart_ && data_[offset - 2] == '\r')
        return data_.substr(offset - 2, 2);
    return data_.substr(offset - 1, 1);
}

// The file's first line end, else that of a new file on this system.
std::string_view IniFile::firstLineEnd() const {
    const std::size_t end = textEnd(data_, bodyStart_);
    return end < data_.size() ? lineEndAt(data_, end) : NewFileLineEnd;
}

void IniFile::UpdateFile() {
    if (!dirty_)
        return;
    // dirty_ is set only after load(), so unreadable_ has its final value here.
    if (unreadable_)
        throw EIniFileException("Unable to write to " + PathText(path_));

    // The changes as replacements of spans of the buffer, in the buffer's order; at the same
    // place: a value, then the end for an unterminated last line, then added keys, then added
    // sections.
    struct Edit {
        std::size_t from, to;
        int order;
        std::string text;
    };
    std::vector<Edit> edits;
    const std::size_t size = data_.size();
    const bool hasLines = size > bodyStart_;
    const std::string_view fileEnd = firstLineEnd();
    bool terminate = false;
    std::string appended;
    std::string_view appendEnd;
    for (const auto& s : sections_) {
        const bool inFile = s->header != Section::Appended;
        if (inFile)
            for (std::size_t i = 0; i < s->fileKeys; ++i)
                if (const Key& k = *s->keys[i]; k.changed)
                    edits.push_back({k.valueStart, k.textEnd, 0, k.value});
        std::string_view end;
        std::string* text = &appended;
        std::string inserted;
        if (inFile) {
            if (s->fileKeys == s->keys.size())
                continue;
            end = lineEndBefore(s->insertAt);
            // Empty when the section's last line is also the file's last and has no end. For
            // "[A]", LF, "x=1" with y=2 added, both edits go to offset 7: the missing LF with
            // order 1, then "y=2" and LF with order 2.
            if (end.empty()) {
                terminate = true;
                end = fileEnd;
            }
            text = &inserted;
        } else {
            // Worked out once for all added sections: they follow the end of the file's last line,
            // or the file's first line end when the last line has none.
            if (appendEnd.empty()) {
                terminate = terminate || (hasLines && !isLineEnd(data_.back()));
                appendEnd = !hasLines ? NewFileLineEnd
                                      : (isLineEnd(data_.back()) ? lineEndBefore(size) : fileEnd);
            }
            end = appendEnd;
            appended.append("[").append(s->appendedName).append("]").append(end);
        }
        for (std::size_t i = s->fileKeys; i < s->keys.size(); ++i)
            text->append(s->keys[i]->added).append("=").append(s->keys[i]->value).append(end);
        if (inFile)
            edits.push_back({s->insertAt, s->insertAt, 2, std::move(inserted)});
    }
    if (terminate)
        edits.push_back({size, size, 1, std::string(fileEnd)});
    if (!appended.empty())
        edits.push_back({size, size, 3, std::move(appended)});
    // Value spans lie within key lines and insertions at line starts or the file's end, so edits
    // do not overlap and the cursor below only moves forward. No two share both place and order,
    // so the sort need not be stable.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.from != b.from ? a.from < b.from : a.order < b.order;
    });

    // The parts are views of the edits' texts and the buffer, so edits must not change until
    // StoreFile returns. Changing "x=1" to "x=5" gives "x=", "5" and the rest.
    std::vector<std::string_view> parts;
    parts.reserve(edits.size() * 2 + 1);
    std::size_t cursor = 0;
    for (const Edit& e : edits) {
        parts.push_back(data_.substr(cursor, e.from - cursor));
        parts.push_back(e.text);
        cursor = e.to;
    }
    parts.push_back(data_.substr(cursor));
    if (!StoreFile(path_, parts))
        throw EIniFileException("Unable to write to " + PathText(path_));
    // Reached only after a successful store; after a failure the changes stay pending for another
    // call. The old buffer and all changes are kept, so a later store builds the whole text from
    // them again.
    dirty_ = false;
}
