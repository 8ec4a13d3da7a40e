#pragma once

#include "midi/MidiSystem.h"

#include <map>
#include <string>
#include <vector>

// The browser's Web MIDI: the outputs of the page's MIDI access, which the page asks for, with
// system-exclusive messages, before the window is made (Module.webMidi: `access`, or `failure`
// "refused", "unsupported" or "insecure"). Device numbers 0..N-1 are the outputs in the browser's
// order, as last listed; device -1 stands for no port, since the web has no default output: it
// opens, and a send on it is refused with NoPortChosenText. A listed output that the browser no
// longer shows connected is lost. Everything runs on the page's one thread; a send is handed to the
// browser at once, which copies the bytes.
class WebMidiSystem final : public MidiSystem {
public:
    WebMidiSystem() = default;

    int deviceCount() override;
    int listDevices() override;
    MidiStatus describe(int device, std::string& name) override;
    MidiStatus open(int device, Handle& handle) override;
    MidiStatus close(Handle handle) override;
    bool isLost(Handle handle) override;
    MidiStatus sendLong(Handle handle, std::span<const std::uint8_t> bytes, Done done) override;
    // The browser does not tell who listens.
    MidiStatus connectionCount(Handle handle, int& count) override;

    // Name of device -1.
    static constexpr const char* NoPortDescription = "(choose the device's port)";
    static constexpr const char* NoPortChosenText = "No MIDI output port is chosen";
    // What the page's start found, each with what to do.
    static constexpr const char* RefusedText =
        "MIDI access was refused: allow MIDI for this page in the browser's site settings, then "
        "reload the page";
    static constexpr const char* UnsupportedText =
        "This browser offers no Web MIDI: open the page in Chrome, Edge, Opera or Firefox";
    static constexpr const char* InsecureText =
        "Web MIDI works only on a secure page: open the page over https or from localhost";
    static constexpr const char* NoOutputsText =
        "No MIDI output port was found: plug in the device, then reload the page";

private:
    struct Port {
        std::string id, name;
    };
    // The failure of the page's MIDI access, or nullptr when it was granted.
    static const char* accessFailure();

    std::vector<Port> listed_;
    std::map<Handle, Port> open_; // an empty id stands for device -1
    Handle nextHandle_ = 1;
};
