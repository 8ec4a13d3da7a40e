#include "platform/web/BrowserStorage.h"

#include "platform/web/BrowserFailure.h"

#include <emscripten/emscripten.h>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// 0 when the item was stored, else 1 with the browser's reason left for TakeBrowserFailure.
EM_JS(int, storage_item_store, (const char* key, const unsigned char* bytes, int length), {
    let text = "";
    for (let i = 0; i < length; i += 8192)
        text += String.fromCharCode.apply(null, HEAPU8.subarray(bytes + i,
                                                               bytes + Math.min(length, i + 8192)));
    try {
        if (typeof localStorage === 'undefined')
            throw new Error('this browser keeps no storage for the page');
        localStorage.setItem(UTF8ToString(key), text);
        return 0;
    } catch (e) {
        Module['browserFailure'] = e;
        return 1;
    }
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
    if (storage_item_store(key.c_str(), bytes.data(), static_cast<int>(bytes.size())) == 0)
        return {};
    return TakeBrowserFailure();
}
