/*
 * Reaches the page's MIDI access through small JavaScript functions and builds the service's
 * device list, open ports and sends on them. Listing takes a snapshot of the outputs, and
 * describing or opening a device indexes that snapshot, so a listing has to come first. Opening
 * copies the port's id and name under a new handle; later calls find the output by that id, so a
 * new listing does not disturb open ports.
 */
#include "midi/webmidi/WebMidiSystem.h"

#include "platform/web/BrowserFailure.h"

#include <cstdlib>
#include <emscripten/emscripten.h>
#include <memory>

namespace {

// Text handed over from JavaScript, malloc'd there.
using JsText = std::unique_ptr<char, decltype(&std::free)>;

// Frees the text even if making the string throws; null becomes an empty string.
std::string take(char* text) {
    const JsText owned(text, &std::free);
    return owned ? std::string(owned.get()) : std::string();
}

} // namespace

// clang-format off
// 0: access granted; 1: refused; 2: no Web MIDI (also outside a browser); 3: not a secure page.
EM_JS(int, webmidi_access_state, (), {
    const midi = Module['webMidi'];
    if (midi && midi.access)
        return 0;
    if (midi && midi.failure === 'refused')
        return 1;
    return midi && midi.failure === 'insecure' ? 3 : 2;
});

// The outputs as "id US name RS" records, in the browser's order; malloc'd UTF-8.
EM_JS(char*, webmidi_outputs, (), {
    let text = "";
    Module['webMidi'].access.outputs.forEach(function(port) {
        // Skipped outputs take no device number: with the second of three disconnected, the third
        // is device 1.
        if (port.state !== 'disconnected')
            text += port.id + String.fromCharCode(31) + (port.name || "") + String.fromCharCode(30);
    });
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});

EM_JS(int, webmidi_connected, (const char* id), {
    const port = Module['webMidi'].access.outputs.get(UTF8ToString(id));
    return port && port.state !== 'disconnected' ? 1 : 0;
});

// 0 when the browser took the bytes, else 1 with its reason left for TakeBrowserFailure.
EM_JS(int, webmidi_send, (const char* id, const unsigned char* bytes, int count), {
    try {
        const port = Module['webMidi'].access.outputs.get(UTF8ToString(id));
        // An id the browser no longer knows fails through the same catch as an error thrown by the
        // send.
        if (!port)
            throw new Error('The MIDI output port is no longer there');
        // Array.from makes a plain array, so the browser gets no view of the program's own memory.
        port.send(Array.from(HEAPU8.subarray(bytes, bytes + count)));
        return 0;
    } catch (e) {
        Module['browserFailure'] = e;
        return 1;
    }
});
// clang-format on

const char* WebMidiSystem::accessFailure() {
    switch (webmidi_access_state()) {
    case 0:
        return nullptr;
    case 1:
        return RefusedText;
    case 3:
        return InsecureText;
    default:
        return UnsupportedText;
    }
}

int WebMidiSystem::deviceCount() {
    return static_cast<int>(listed_.size());
}

int WebMidiSystem::listDevices() {
    listed_.clear();
    // The list is already empty here, so a failure leaves no stale devices. webmidi_outputs uses
    // the access unchecked and must not run without it.
    if (accessFailure())
        return 0;
    const std::string records = take(webmidi_outputs());
    for (std::size_t start = 0; start < records.size();) {
        // Each record ends in RS, the last included, so this finds one. For "a US X RS" end is 3
        // and unit 1, giving id "a", name "X" and the next start 4.
        const std::size_t end = records.find('\x1e', start);
        const std::string record = records.substr(start, end - start);
        const std::size_t unit = record.find('\x1f');
        listed_.push_back({record.substr(0, unit), record.substr(unit + 1)});
        start = end + 1;
    }
    return deviceCount();
}

MidiStatus WebMidiSystem::describe(int device, std::string& name) {
    if (const char* failure = accessFailure())
        return MidiStatus::failed(failure);
    // Comes before the test for -1, so with nothing listed even device -1 reports the missing
    // outputs, though it can still be opened.
    if (listed_.empty())
        return MidiStatus::failed(NoOutputsText);
    if (device == -1) {
        name = NoPortDescription;
        return MidiStatus::ok();
    }
    if (device < -1 || device >= deviceCount())
        return MidiStatus::failed(NoPortChosenText);
    name = listed_[static_cast<std::size_t>(device)].name;
    return MidiStatus::ok();
}

MidiStatus WebMidiSystem::open(int device, Handle& handle) {
    if (const char* failure = accessFailure())
        return MidiStatus::failed(failure);
    if (device < -1 || device >= deviceCount())
        return MidiStatus::failed(NoPortChosenText);
    const Port port = device == -1 ? Port{} : listed_[static_cast<std::size_t>(device)];
    // The snapshot may be older than an unplugging, so the browser is asked again. Device -1 has
    // an empty id and skips this.
    if (!port.id.empty() && !webmidi_connected(port.id.c_str()))
        return MidiStatus::failed("The MIDI output port \"" + port.name + "\" is no longer there");
    handle = nextHandle_++;
    open_.emplace(handle, port);
    return MidiStatus::ok();
}

MidiStatus WebMidiSystem::close(Handle handle) {
    if (open_.erase(handle) == 0)
        return MidiStatus::failed("The MIDI output port is not open");
    return MidiStatus::ok();
}

bool WebMidiSystem::isLost(Handle handle) {
    const auto found = open_.find(handle);
    // The access is tested before webmidi_connected, which relies on it. An unknown handle or
    // device -1 is never lost.
    return found != open_.end() && !found->second.id.empty() && !accessFailure() &&
           !webmidi_connected(found->second.id.c_str());
}

MidiStatus WebMidiSystem::sendLong(Handle handle, std::span<const std::uint8_t> bytes, Done done) {
    const auto found = open_.find(handle);
    if (found == open_.end())
        return MidiStatus::failed("The MIDI output port is not open");
    // On this and the other failures `done` is not run; on success it runs before the call
    // returns.
    if (found->second.id.empty())
        return MidiStatus::failed(NoPortChosenText);
    if (webmidi_send(found->second.id.c_str(), bytes.data(), static_cast<int>(bytes.size()))) {
        std::string reason = TakeBrowserFailure();
        return MidiStatus::failed(reason.empty() ? std::nullopt
                                                 : std::optional<std::string>(std::move(reason)));
    }
    // The browser copied the bytes.
    done();
    return MidiStatus::ok();
}

MidiStatus WebMidiSystem::connectionCount(Handle, int&) {
    return MidiStatus::failed(std::nullopt);
}
