#pragma once

#include "midi/MidiStatus.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

// The operating system's MIDI output service, as the port component uses it. Device numbers are
// 0..deviceCount()-1 for the service's output ports; -1 is the default output.
class MidiSystem {
public:
    using Handle = std::uint32_t; // 0 is never a valid handle
    using Done = std::function<void()>;

    virtual ~MidiSystem() = default;

    // Number of device numbers that name a port right now (see listDevices); 0 when the service
    // cannot be reached and nothing was listed.
    virtual int deviceCount() = 0;
    // Takes the service's list of output ports as it is now and returns its length. Until the next
    // listing, device numbers name these ports: describe() gives their names and open() looks the
    // port up by that name, so a port that came or went since does not shift what a number opens.
    // A service whose numbers cannot shift only counts.
    virtual int listDevices() { return deviceCount(); }
    // The device's name, as the service reports it (as listed, for a listed number).
    virtual MidiStatus describe(int device, std::string& name) = 0;
    // A listed port that is no longer there fails to open.
    virtual MidiStatus open(int device, Handle& handle) = 0;
    virtual MidiStatus close(Handle handle) = 0;
    // The port went away with its service (a server that stopped or restarted), or the port it
    // sends to went away (a device unplugged): it sends nothing any more, and close() of it
    // succeeds without asking the service.
    virtual bool isLost(Handle handle) = 0;
    // Queues one long (system-exclusive) message. The bytes stay valid until done runs; done runs
    // once, on any thread (possibly before this returns), and only when the result is ok. No done
    // runs after close() of the handle has returned.
    virtual MidiStatus sendLong(Handle handle, std::span<const std::uint8_t> bytes, Done done) = 0;
    // How many ports of other programs are connected to the open port right now.
    virtual MidiStatus connectionCount(Handle handle, int& count) = 0;
    // Whether the window's send, with no port open, first opens the chosen port again by its
    // name: a service that may come after the program or renumber its ports. One whose devices
    // and numbers stay for the program's run says no: the send goes to it without a port, and it
    // refuses with its own text.
    virtual bool reopensClosedPort() const { return true; }
    // Whether a failure that the window's creation and its first show both meet is shown once: a
    // service whose failures at start stand for the whole service (none runs, or it does not
    // answer). One that answers for each device number says no: each refused number is shown.
    virtual bool startFailuresOnce() const { return true; }
};
