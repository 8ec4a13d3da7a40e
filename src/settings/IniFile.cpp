#include "settings/IniFile.h"

#include "settings/EIniFileException.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Blanks = " \t";
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

std::string_view trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(Blanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(Blanks) - first + 1);
}

bool sameName(std::string_view a, std::string_view b) {
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

// "[name]" (the closing bracket may be missing): the name, else nothing.
std::optional<std::string_view> sectionName(std::string_view line) {
    const std::string_view t = trim(line);
    if (!t.starts_with('['))
        return std::nullopt;
    return trim(t.substr(1, t.find(']') == std::string_view::npos ? std::string_view::npos
                                                                  : t.find(']') - 1));
}

bool isComment(std::string_view line) {
    return trim(line).starts_with(';');
}

// "key=value": the key, else nothing.
std::optional<std::string_view> keyName(std::string_view line) {
    if (isComment(line) || sectionName(line))
        return std::nullopt;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return trim(line.substr(0, eq));
}

// Reads the whole file; nothing when it cannot be read. `exists` tells whether there is one.
std::optional<std::string> readAll(const fs::path& path, bool& exists) {
    exists = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        exists = errno != ENOENT;
        return std::nullopt;
    }
    exists = true;
    std::string data;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

// The file a write must replace: the target of a symbolic link (links of links followed).
fs::path writeTarget(const fs::path& path) {
    fs::path target = path;
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(target, ec); ++hops) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces `target` with `data` through a temporary file in the same directory.
bool replaceFile(const fs::path& target, const std::string& data) {
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed) {
        // A read-only file stays unchanged, also for a user whom the permissions do not bind.
        if (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0 ||
            (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return false;
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    mode_t mode = old.st_mode & 07777;
    if (!existed) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    if (existed && ok)
        (void)!::fchown(fd, old.st_uid, old.st_gid); // best effort: keep the owner when we may
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0) {
        if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
            (void)::fsync(dirFd);
            ::close(dirFd);
        }
        return true;
    }
    ::unlink(temp.c_str());
    return false;
}

} // namespace

IniFile::IniFile(fs::path path)
    : path_(std::move(path)) {}

void IniFile::load() {
    if (loaded_)
        return;
    loaded_ = true;
    bool exists = false;
    std::optional<std::string> data = readAll(path_, exists);
    unreadable_ = exists && !data;
    if (!data)
        return;
    std::string_view rest = *data;
    if (rest.starts_with(Utf8Bom)) {
        bom_ = Utf8Bom;
        rest.remove_prefix(Utf8Bom.size());
    }
    while (!rest.empty()) {
        const std::size_t cut = rest.find_first_of("\r\n");
        if (cut == std::string_view::npos) {
            lines_.push_back({std::string(rest), ""});
            break;
        }
        const std::size_t endLength = rest.substr(cut).starts_with("\r\n") ? 2 : 1;
        lines_.push_back(
            {std::string(rest.substr(0, cut)), std::string(rest.substr(cut, endLength))});
        rest.remove_prefix(cut + endLength);
    }
}

std::optional<IniFile::KeyPlace> IniFile::find(std::string_view section,
                                               std::string_view key) const {
    const auto header = std::find_if(lines_.begin(), lines_.end(), [&](const Line& l) {
        const auto name = sectionName(l.text);
        return name && sameName(*name, section);
    });
    if (header == lines_.end())
        return std::nullopt;
    KeyPlace place{static_cast<std::size_t>(header - lines_.begin()), std::nullopt, 0};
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

std::string IniFile::ReadString(std::string_view section, std::string_view key) {
    load();
    const auto place = find(trim(section), trim(key));
    if (!place || !place->key)
        return {};
    const std::string& line = lines_[*place->key].text;
    std::string_view value = trim(std::string_view(line).substr(line.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

// The line end for a line inserted at `pos`: that of the line before it, so that the new line
// cannot join with the next one into a CRLF; else the file's first; else the platform's.
std::string IniFile::lineEnd(std::size_t pos) const {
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

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    load();
    dirty_ = true;
    const std::string keyLine = std::string(trim(key)) + "=" + std::string(value);
    const auto place = find(trim(section), trim(key));
    if (place && place->key) {
        // Keep the key's spelling and the blanks after "=", replace the value.
        std::string& line = lines_[*place->key].text;
        const std::size_t eq = line.find('=');
        const std::size_t valueStart =
            std::min(line.find_first_not_of(Blanks, eq + 1), line.size());
        line = line.substr(0, valueStart) + std::string(value);
        return;
    }
    const auto terminateLast = [&] {
        if (!lines_.empty() && lines_.back().end.empty())
            lines_.back().end = lineEnd(0);
    };
    if (place) {
        if (place->insertAt == lines_.size())
            terminateLast();
        const std::string end = lineEnd(place->insertAt);
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(place->insertAt),
                      Line{keyLine, end});
        return;
    }
    terminateLast();
    const std::string end = lineEnd(lines_.size());
    lines_.push_back({"[" + std::string(trim(section)) + "]", end});
    lines_.push_back({keyLine, end});
}

std::string IniFile::content() const {
    std::string data = bom_;
    for (const Line& l : lines_)
        data += l.text + l.end;
    return data;
}

void IniFile::UpdateFile() {
    if (!dirty_)
        return;
    if (unreadable_ || !replaceFile(writeTarget(path_), content()))
        throw EIniFileException("Unable to write to " + path_.string());
    dirty_ = false;
}
