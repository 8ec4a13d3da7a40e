#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

// A folder of the test's own, made fresh in `base` (the system's folder for temporary files by
// default) and removed with everything in it when the fixture ends, also after a test made things
// in it read-only. The portable sibling of QTemporaryDir for the plain C++ tests.
class ScratchFolder {
public:
    explicit ScratchFolder(
        const std::filesystem::path& base = std::filesystem::temp_directory_path(),
        const std::string& prefix = "dodoraz-test-") {
        std::random_device source;
        std::uniform_int_distribution<int> digit(0, 35);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = prefix;
            for (int i = 0; i < 8; ++i) {
                const int d = digit(source);
                name += static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
            }
            std::error_code ec;
            if (std::filesystem::create_directory(base / name, ec)) {
                path_ = base / name;
                return;
            }
            if (ec)
                throw std::runtime_error("cannot make a scratch folder in " + text(base) + ": " +
                                         ec.message());
        }
        throw std::runtime_error("no free scratch folder name in " + text(base));
    }
    ~ScratchFolder() { Remove(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path_ / name;
    }

    // Removes `path` and everything in it, first making each folder open to this user again and
    // each file writable (on Windows: without the read-only attribute), links left as they are.
    static void Remove(const std::filesystem::path& path) {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (fs::symlink_status(path, ec).type() == fs::file_type::not_found)
            return;
        const auto open = [](const fs::path& p) {
            std::error_code ignored;
            if (!fs::is_symlink(p, ignored))
                fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ignored);
        };
        open(path);
        if (fs::is_directory(fs::symlink_status(path, ec)))
            for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end;
                 it.increment(ec))
                open(it->path());
        fs::remove_all(path, ec);
    }

private:
    // For a message only: UTF-8, never converted back.
    static std::string text(const std::filesystem::path& path) {
        const std::u8string u8 = path.u8string();
        return std::string(u8.begin(), u8.end());
    }

    std::filesystem::path path_;
};
