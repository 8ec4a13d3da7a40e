// The Web MIDI service over a scripted stand-in of the browser's MIDI access (Module.webMidi), as
// the page's script leaves it: outputs that come and go, a send that the browser refuses, and
// each way of having no access.
#include "midi/webmidi/WebMidiSystem.h"
#include "support/UnitTest.h"

#include <cstdlib>
#include <emscripten/emscripten.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// clang-format off
// The outputs, "id=name" separated by "|", all connected; each send is logged as "id: bytes".
EM_JS(void, fake_access, (const char* list), {
    const outputs = new Map();
    Module['sentLog'] = [];
    for (const item of UTF8ToString(list).split('|').filter(function(s) { return s.length; })) {
        // The map keeps insertion order, so the list's order is the order of the outputs. An empty
        // list adds none, because the filter drops the single empty string that split returns for
        // it.
        const [id, name] = item.split('=');
        outputs.set(id, {id: id, name: name, state: 'connected', refuse: null,
                         send: function(bytes) {
                             // Looked up at each send through this, so a refusal set after the
                             // port was opened still takes effect. Throwing comes before logging,
                             // so a refused send leaves no entry.
                             if (this.refuse)
                                 throw new TypeError(this.refuse);
                             // Needs a plain array: map on a typed array would turn the hex
                             // strings back into numbers.
                             Module['sentLog'].push(this.id + ': ' + bytes.map(function(b) {
                                 return b.toString(16).padStart(2, '0'); }).join(' '));
                         }});
    }
    Module['webMidi'] = {access: {outputs: outputs}};
    Module['gone'] = new Map();
});

// Replaces the whole object, so any access set up earlier is gone too.
EM_JS(void, fake_failure, (const char* failure), {
    Module['webMidi'] = {failure: UTF8ToString(failure)};
});

EM_JS(void, fake_no_web_midi, (), { delete Module['webMidi']; });

// Chromium drops an output that went away from the map; others keep it, disconnected.
EM_JS(void, fake_unplug, (const char* id, int keep), {
    const outputs = Module['webMidi'].access.outputs;
    const port = outputs.get(UTF8ToString(id));
    if (keep) {
        port.state = 'disconnected';
    } else {
        // Kept aside so that fake_plug_in can bring back the same port object under its old id.
        Module['gone'].set(port.id, port);
        outputs.delete(port.id);
    }
});

// A port still in the map keeps its place when set again, while one that was deleted goes to the
// end. With "a" and "b", unplugging and replugging "a" gives a, b if it was kept and b, a if it
// was dropped.
EM_JS(void, fake_plug_in, (const char* id), {
    const outputs = Module['webMidi'].access.outputs;
    const port = outputs.get(UTF8ToString(id)) || Module['gone'].get(UTF8ToString(id));
    port.state = 'connected';
    outputs.set(port.id, port);
});

// The id must be in the outputs at this time, or the lookup yields undefined and the assignment
// throws.
EM_JS(void, fake_refuse_sends, (const char* id, const char* reason), {
    Module['webMidi'].access.outputs.get(UTF8ToString(id)).refuse = UTF8ToString(reason);
});

// Returns memory from _malloc, with one byte more than the text for the terminator; the caller
// must free it.
EM_JS(char*, fake_sent, (), {
    const text = Module['sentLog'].join('\n');
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});
// clang-format on

std::string sent() {
    // Frees the C string on return, after its text has been copied into the result.
    const std::unique_ptr<char, decltype(&std::free)> text(fake_sent(), &std::free);
    return text.get();
}

// MessageText below is these same 17 bytes as the fake's log writes them, in lowercase with two
// digits each; change both together.
const std::vector<std::uint8_t> Message{0xF0, 0x00, 0x21, 0x7F, 0x12, 0x00, 0x00, 0x7F, 0x7E,
                                        0x00, 0x00, 0x00, 0x07, 0x08, 0x09, 0x00, 0xF7};
constexpr const char* MessageText = "f0 00 21 7f 12 00 00 7f 7e 00 00 00 07 08 09 00 f7";

// Folds status and name into one string, so that a check can compare either outcome; a failure
// without a text shows as "(no text)".
std::string describe(WebMidiSystem& midi, int device) {
    std::string name;
    const MidiStatus status = midi.describe(device, name);
    return status.isOk() ? name : "failed: " + status.text().value_or("(no text)");
}

} // namespace

TEST_CASE("the browser's outputs in its order, entry 0 for no port") {
    fake_access("a=zerlan MIDI 1|b=Synth|c=zerlan MIDI 1");
    WebMidiSystem midi;
    REQUIRE(midi.listDevices() == 3);
    CHECK(midi.deviceCount() == 3);
    // Device -1 is the entry for no port; the browser's outputs count from 0.
    CHECK(describe(midi, -1) == "(choose the device's port)");
    CHECK(describe(midi, 0) == "zerlan MIDI 1");
    CHECK(describe(midi, 1) == "Synth");
    CHECK(describe(midi, 2) == "zerlan MIDI 1");
    CHECK(describe(midi, 3) == "failed: No MIDI output port is chosen");
    CHECK(describe(midi, -2) == "failed: No MIDI output port is chosen");
    MidiSystem::Handle handle = 0;
    // Three outputs make 2 the last valid device, so 3 is just past the end.
    CHECK_FALSE(midi.open(3, handle).isOk());
    int count = 0;
    REQUIRE(midi.open(1, handle).isOk());
    const MidiStatus connections = midi.connectionCount(handle, count);
    CHECK_FALSE(connections.isOk()); // the browser does not tell who listens
    CHECK_FALSE(connections.text());
}

TEST_CASE("a send reaches the chosen output whole; entry 0 sends nothing") {
    fake_access("a=zerlan MIDI 1|b=Synth|c=zerlan MIDI 1");
    WebMidiSystem midi;
    REQUIRE(midi.listDevices() == 3);
    int done = 0;
    MidiSystem::Handle none = 0;
    // Opening without a port succeeds; it is the send that gets refused.
    REQUIRE(midi.open(-1, none).isOk());
    const MidiStatus refused = midi.sendLong(none, Message, [&] { ++done; });
    CHECK_FALSE(refused.isOk());
    CHECK(refused.text() == "No MIDI output port is chosen");
    CHECK(sent().empty());

    // Two outputs of one name: the number tells them apart.
    MidiSystem::Handle second = 0;
    REQUIRE(midi.open(2, second).isOk());
    REQUIRE(midi.sendLong(second, Message, [&] { ++done; }).isOk());
    // Device 2 shares its name with device 0, and the logged id "c" proves that the third output
    // got the message.
    CHECK(sent() == std::string("c: ") + MessageText);
    CHECK(done == 1);
    CHECK(midi.close(second).isOk());
    // The first close ended the handle, so a second close and a send on it both fail, and done
    // stays at 1.
    CHECK_FALSE(midi.close(second).isOk());
    CHECK_FALSE(midi.sendLong(second, Message, [&] { ++done; }).isOk());
    CHECK(done == 1);
}

TEST_CASE("the browser refuses a send: its reason, and no completion") {
    fake_access("a=zerlan MIDI 1");
    WebMidiSystem midi;
    REQUIRE(midi.listDevices() == 1);
    MidiSystem::Handle handle = 0;
    REQUIRE(midi.open(0, handle).isOk());
    // Set after the open, so the refusal can only show at the send.
    fake_refuse_sends("a", "Message is incomplete");
    int done = 0;
    const MidiStatus status = midi.sendLong(handle, Message, [&] { ++done; });
    CHECK_FALSE(status.isOk());
    CHECK(status.text() == "Message is incomplete");
    CHECK(done == 0);
    CHECK(sent().empty());
}

TEST_CASE("an output that goes away is lost, and found again when it is back") {
    for (const int keep : {0, 1}) {
        CAPTURE(keep); // 0: dropped from the outputs (Chromium); 1: kept, disconnected
        // Built afresh in each pass, as the pass before changed the outputs and left a message in
        // the log.
        fake_access("a=zerlan MIDI 1|b=Synth");
        WebMidiSystem midi;
        REQUIRE(midi.listDevices() == 2);
        MidiSystem::Handle handle = 0;
        REQUIRE(midi.open(0, handle).isOk());
        CHECK_FALSE(midi.isLost(handle));

        fake_unplug("a", keep);
        CHECK(midi.isLost(handle));
        // A lost port's handle is still there to be closed, and closing it succeeds.
        CHECK(midi.close(handle).isOk());
        MidiSystem::Handle again = 0;
        // Device 0 still means the entry of the listing made before the unplugging, which is how
        // the error can name the port. After the next listDevices, 0 is "Synth".
        const MidiStatus reopen = midi.open(0, again);
        CHECK_FALSE(reopen.isOk());
        CHECK(reopen.text() == "The MIDI output port \"zerlan MIDI 1\" is no longer there");
        // A new listing has only what is there now.
        CHECK(midi.listDevices() == 1);
        CHECK(describe(midi, 0) == "Synth");

        // Back, maybe at another place in the browser's order: found by its name.
        fake_plug_in("a");
        REQUIRE(midi.listDevices() == 2);
        // Either place is accepted, since the two ways of unplugging bring the port back at
        // different places in the map.
        const int back = describe(midi, 0) == "zerlan MIDI 1" ? 0 : 1;
        CHECK(describe(midi, back) == "zerlan MIDI 1");
        CHECK(describe(midi, 1 - back) == "Synth");
        REQUIRE(midi.open(back, again).isOk());
        CHECK_FALSE(midi.isLost(again));
        REQUIRE(midi.sendLong(again, Message, [] {}).isOk());
        CHECK(sent() == std::string("a: ") + MessageText);
    }
}

TEST_CASE("no access, or no outputs: every call says what to do") {
    struct Case {
        const char* failure; // nullptr: no Web MIDI at all
        const char* text;
    };
    const Case cases[] = {
        {"refused", WebMidiSystem::RefusedText},   {"unsupported", WebMidiSystem::UnsupportedText},
        {"insecure", WebMidiSystem::InsecureText}, {nullptr, WebMidiSystem::UnsupportedText},
        {"", WebMidiSystem::NoOutputsText}, // access granted, no outputs
    };
    // The access is faked before the system is made, so each row starts with its own state in
    // place.
    for (const Case& c : cases) {
        CAPTURE(c.failure ? c.failure : "(no Web MIDI)");
        if (!c.failure)
            fake_no_web_midi();
        else if (c.failure[0] == '\0')
            fake_access("");
        else
            fake_failure(c.failure);
        WebMidiSystem midi;
        CHECK(midi.listDevices() == 0);
        // With access but no outputs, describing entry 0 fails although opening it below succeeds.
        CHECK(describe(midi, -1) == std::string("failed: ") + c.text);
        CHECK(describe(midi, -2) == std::string("failed: ") + c.text);
        MidiSystem::Handle handle = 0;
        const MidiStatus open = midi.open(-1, handle);
        if (c.failure && c.failure[0] == '\0') {
            CHECK(open.isOk()); // entry 0 opens; a send on it says that no port is chosen
        } else {
            CHECK_FALSE(open.isOk());
            CHECK(open.text() == c.text);
        }
    }
}
