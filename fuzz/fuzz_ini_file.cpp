// Any bytes as a settings file: writing the eight keys and reading them back gives the values
// written, a second write changes nothing, and every line outside the eight key lines survives.
#include "settings/SettingsFile.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines with their line ends (LF, CRLF or a lone CR).
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        out.push_back(text.substr(start));
    return out;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// A line that the write may add or change: one of the eight keys, or one of the two sections.
bool ownLine(const std::string& line) {
    static const std::array<const char*, 8> keys{
        "midioutidx",   "scanmatrix type", "scanrate",        "response curve",
        "midi channel", "pot1 controller", "pot2 controller", "pot3 controller"};
    const std::string t = lower(trim(line));
    if (t == "[midi i/o]" || t == "[settings]")
        return true;
    const auto eq = t.find('=');
    if (eq == std::string::npos || t.starts_with(';') || t.starts_with('['))
        return false;
    const std::string key = trim(t.substr(0, eq));
    for (const char* k : keys)
        if (key == k)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 32)
        return 0;
    TDeviceSettings values;
    std::int32_t raw[8];
    std::memcpy(raw, data, sizeof raw);
    values = {raw[0], raw[1], raw[2], raw[3], raw[4], raw[5], raw[6], raw[7]};
    const std::string old(reinterpret_cast<const char*>(data) + 32, size - 32);

    // One file per process, removed when the fuzzer exits.
    static const struct TempPath {
        std::string path =
            (access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm") : std::string("/tmp")) +
            "/dodoraz-fuzz-" + std::to_string(getpid()) + ".INI";
        ~TempPath() { std::remove(path.c_str()); }
    } temp;
    const std::filesystem::path path = temp.path;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(old.data(), static_cast<std::streamsize>(old.size()));
    }
    WriteSettings(path, values);
    check(ReadSettings(path) == values, "values read back differ");
    const std::string written = slurp(path);
    WriteSettings(path, values);
    check(slurp(path) == written, "a second write changed the file");

    // Every old line, in order, is still there; only the eight key lines may change, and only
    // key lines and their sections may be added. A last line may gain a line end.
    const std::vector<std::string> before = lines(old);
    const std::vector<std::string> after = lines(written);
    std::size_t j = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        while (j < after.size() && after[j] != before[i] && ownLine(after[j]) &&
               !(ownLine(before[i]) && trim(before[i]).size() > 0))
            ++j;
        check(j < after.size(), "a line was lost");
        const bool last = i + 1 == before.size();
        const bool same = after[j] == before[i] ||
                          (last && after[j].compare(0, before[i].size(), before[i]) == 0 &&
                           trim(after[j].substr(before[i].size())).empty());
        check(same || (ownLine(before[i]) && ownLine(after[j])), "a line was changed");
        ++j;
    }
    for (; j < after.size(); ++j)
        check(ownLine(after[j]), "a foreign line was added");
    return 0;
}
