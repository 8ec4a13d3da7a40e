// Writing then reading a settings file that carries other sections and keys, against copying the
// same bytes with plain reads and writes (flushed to disk like the settings write), the two
// measured in turn. Prints the file size and the median microseconds of each, per size.
#include "settings/SettingsFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Only whole lines are added and the size is tested before each, so the text ends at the first
// line that reaches it: for 2000, three full sections of 532 bytes and part of a fourth give 2020.
std::string otherContent(std::size_t size) {
    std::string text;
    for (int section = 0; text.size() < size; ++section) {
        text += "[Section " + std::to_string(section) + "]\n";
        for (int key = 0; key < 20 && text.size() < size; ++key)
            text +=
                "Key" + std::to_string(key) + "=some value of key " + std::to_string(key) + "\n";
    }
    return text;
}

void writeFile(const std::string& path, const std::string& data) {
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the caller opens the file again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

// Read the whole source, write it to the target, flush, close.
void plainCopy(const std::string& from, const std::string& to) {
    std::string data;
    const int in = open(from.c_str(), O_RDONLY);
    char buffer[65536];
    for (ssize_t n; (n = read(in, buffer, sizeof buffer)) > 0;)
        data.append(buffer, static_cast<std::size_t>(n));
    close(in);
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A single write may take fewer bytes than asked for; the next one goes on from where it
    // stopped.
    for (std::size_t done = 0; done < data.size();)
        done += static_cast<std::size_t>(write(out, data.data() + done, data.size() - done));
    fsync(out);
    close(out);
}

template <typename F> double microseconds(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double median(std::vector<double> times) {
    // Sorts its own copy, so the caller's times keep their order. With 21 runs it takes index 10,
    // the middle one; an even count gives the upper of the two middle times.
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string dir = argc > 1 ? argv[1] : "/tmp";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    const std::string path = dir + "/zavezudoz.INI";
    const SettingsLocation location(path);
    const std::string copy = dir + "/copy.INI";
    // The eight values differ from one another, so two keys mixed up in the file would show when
    // read back.
    TDeviceSettings settings{2, 1, 8000, 3, 4, 5, 6, 7};
    for (std::size_t size :
         {std::size_t(2'000), std::size_t(20'000), std::size_t(200'000), std::size_t(2'000'000)}) {
        writeFile(path, otherContent(size));
        // An untimed first write puts the keys in place, so the size printed includes them and the
        // timed writes find them there.
        WriteSettings(location, settings);
        const std::size_t bytes = std::filesystem::file_size(path);
        std::vector<double> settingsUs, copyUs;
        for (int i = 0; i < runs; ++i) {
            settingsUs.push_back(microseconds([&] {
                // A new value each run gives every write a real change; the remainder keeps it
                // within 0 to 16383.
                settings.Scanrate = (settings.Scanrate + 1) % 16384;
                WriteSettings(location, settings);
                if (!(ReadSettings(location) == settings)) {
                    std::fprintf(stderr, "settings read back differ\n");
                    std::exit(1);
                }
            }));
            // Copies the file as the settings write has just left it, so both timings cover the
            // same content.
            copyUs.push_back(microseconds([&] { plainCopy(path, copy); }));
        }
        std::printf("%zu %.1f %.1f\n", bytes, median(settingsUs), median(copyUs));
    }
    std::remove(path.c_str());
    std::remove(copy.c_str());
    return 0;
}
