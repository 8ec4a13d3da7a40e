#pragma once

#include "midi/MidiStatus.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

typedef struct _jack_client jack_client_t;

// A JACK client of our own beside RtMidi's, which RtMidi does not tell what we need: that the
// server went away, the server's frame clock, whether a port is there and what is connected to
// ours. Used from one thread (the MIDI worker); gone() from any.
class JackWatch {
public:
    // Routes the library's own diagnostics away from stderr; its failures reach us as results.
    static void Silence();

    JackWatch() = default;
    JackWatch(const JackWatch&) = delete;
    JackWatch& operator=(const JackWatch&) = delete;

    // Opens the client as `name` unless it is open. A client that could not be opened is tried
    // again at most once a second: each try is a connection attempt that costs the server a
    // request (and the caller about 2 ms).
    void open(const std::string& name);
    bool isOpen() const { return client_ != nullptr; }
    // Closes the client; the next open() tries at once.
    void close();

    // The server went away (shut down, crashed); stays set until close().
    bool gone() const { return gone_; }

    // Where the server's latest cycle started, in frames; 0 when not open.
    std::uint32_t frameNow() const;
    // Frames per cycle (1024 until the client is open).
    std::uint32_t period() const { return period_; }

    bool portExists(const std::string& name) const;

    // Ports connected to the output port named portName of the client clientName (or of the
    // name JACK gives a second client of that name, "name-01"). No such port: 0, as a port opened
    // a moment ago may not be in the server's list yet.
    MidiStatus connectionCount(const std::string& clientName,
                               const std::function<bool(const std::string&)>& ours,
                               int& count) const;

private:
    struct Close {
        void operator()(jack_client_t* client) const;
    };
    std::unique_ptr<jack_client_t, Close> client_;
    std::atomic<bool> gone_{false};
    std::uint32_t period_ = 1024;
    std::chrono::steady_clock::time_point retry_{};
};
