#include "platform/web/BrowserFailure.h"

#include <cstdlib>
#include <emscripten/emscripten.h>
#include <memory>

// clang-format off
// The reason as malloc'd UTF-8, or null when none was left.
EM_JS(char*, browser_failure_take, (), {
    const failure = Module['browserFailure'];
    Module['browserFailure'] = undefined;
    if (failure === undefined || failure === null)
        return 0;
    const text = String(failure && failure.message ? failure.message : failure);
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

std::string TakeBrowserFailure() {
    const std::unique_ptr<char, decltype(&std::free)> text(browser_failure_take(), &std::free);
    return text ? std::string(text.get()) : std::string();
}
