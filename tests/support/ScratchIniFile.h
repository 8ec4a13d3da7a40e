#pragma once

#include "support/UnitTest.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

// The window's settings file in a folder of the test's own, which goes with its contents at the
// end; reset() before each case that shares one. Plain C++, for Linux and Windows alike.
class ScratchIniFile {
public:
    ScratchIniFile()
        : folder_(makeFolder())
        , path_(folder_ / "zavezudoz.INI") {}
    ~ScratchIniFile() {
        reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    ScratchIniFile(const ScratchIniFile&) = delete;
    ScratchIniFile& operator=(const ScratchIniFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // No file there, nor an empty folder or a link a test put in its place.
    void reset() const {
        namespace fs = std::filesystem;
        std::error_code ec;
        // A file a test made read-only; never what a link points to.
        if (fs::is_regular_file(fs::symlink_status(path_, ec)))
            fs::permissions(path_, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::replace, ec);
        fs::remove(path_, ec);
    }

    // The file's bytes exactly as given (no line end conversion).
    void write(const std::string& text) const {
        std::ofstream f(path_, std::ios::binary | std::ios::trunc);
        REQUIRE(f.is_open());
        f << text;
        f.close();
        REQUIRE(!f.fail());
    }

    // The file's bytes; empty when it cannot be read.
    std::string read() const {
        std::ifstream f(path_, std::ios::binary);
        return f ? std::string(std::istreambuf_iterator<char>(f), {}) : std::string();
    }

private:
    static std::filesystem::path makeFolder() {
        namespace fs = std::filesystem;
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path folder =
                fs::temp_directory_path() / ("dodoraz-test-" + std::to_string(random()));
            if (fs::create_directory(folder)) {
                fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
                return folder;
            }
        }
        throw std::runtime_error("no scratch folder could be made");
    }

    std::filesystem::path folder_;
    std::filesystem::path path_;
};
