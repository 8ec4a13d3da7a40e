#include "platform/web/BrowserStorage.h"

#include <cstdlib>
#include <emscripten/emscripten.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// Items hold text: each byte of a file is one character 0..255, so that any bytes, also those of
// a file in another character set than UTF-8, come back as they were.

// clang-format off
// The item's length in bytes, or -1 when there is none (or no storage).
EM_JS(int, storage_item_length, (const char* key), {
    try {
        if (typeof localStorage === 'undefined')
            return -1;
        const item = localStorage.getItem(UTF8ToString(key));
        return item === null ? -1 : item.length;
    } catch (e) {
        return -1;
    }
});

EM_JS(void, storage_item_copy, (const char* key, unsigned char* into, int length), {
    const item = localStorage.getItem(UTF8ToString(key)) || "";
    for (let i = 0; i < length && i < item.length; ++i)
        HEAPU8[into + i] = item.charCodeAt(i) & 0xff;
});

// The browser's reason as malloc'd UTF-8 text, or null when the item was stored.
EM_JS(char*, storage_item_store, (const char* key, const unsigned char* bytes, int length), {
    let text = "";
    for (let i = 0; i < length; i += 8192)
        text += String.fromCharCode.apply(null, HEAPU8.subarray(bytes + i,
                                                               bytes + Math.min(length, i + 8192)));
    let reason = null;
    try {
        if (typeof localStorage === 'undefined')
            reason = 'this browser keeps no storage for the page';
        else
            localStorage.setItem(UTF8ToString(key), text);
    } catch (e) {
        reason = String(e && e.message ? e.message : e);
    }
    if (reason === null)
        return 0;
    const size = lengthBytesUTF8(reason) + 1;
    const out = _malloc(size);
    stringToUTF8(reason, out, size);
    return out;
});
// clang-format on

bool LoadFromBrowserStorage(const FilePath& path) {
    const fs::path file = path.native();
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    const std::string key = file.filename().string();
    const int length = storage_item_length(key.c_str());
    if (length < 0)
        return false;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    if (length > 0)
        storage_item_copy(key.c_str(), bytes.data(), length);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(length));
    return static_cast<bool>(out);
}

std::string SaveToBrowserStorage(const FilePath& path) {
    const fs::path file = path.native();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                           std::istreambuf_iterator<char>()};
    const std::string key = file.filename().string();
    const std::unique_ptr<char, decltype(&std::free)> reason(
        storage_item_store(key.c_str(), bytes.data(), static_cast<int>(bytes.size())), &std::free);
    return reason ? std::string(reason.get()) : std::string();
}
