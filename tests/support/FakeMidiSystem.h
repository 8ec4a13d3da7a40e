#pragma once

#include "midi/MidiSystem.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

// A scripted MIDI service: its devices, which calls it refuses and with what text, and a log of
// every call. Completions of sends are held until the test lets them go, from a thread of its own.
class FakeMidiSystem final : public MidiSystem {
public:
    std::vector<std::string> devices;
    std::string defaultName = "Default output";
    std::set<int> refuseDescribe;
    std::set<int> refuseOpen;
    bool refuseClose = false;
    bool refuseSend = false;
    std::optional<std::string> refusalText = "The service refused";
    bool reopensClosed = true; // as reopensClosedPort() answers
    bool startOnce = true;     // as startFailuresOnce() answers

    std::vector<std::string> log;
    std::vector<std::vector<std::uint8_t>> sent; // bytes as the service saw them at completion
    std::map<Handle, int> openPorts;             // handle -> device
    std::set<Handle> lostPorts;                  // open when the service went away
    int countCalls = 0;

    int deviceCount() override {
        ++countCalls;
        log.push_back("count");
        return static_cast<int>(devices.size());
    }

    MidiStatus describe(int device, std::string& name) override {
        log.push_back("describe " + std::to_string(device));
        if (refuseDescribe.count(device))
            return MidiStatus::failed(refusalText);
        if (device < -1 || device >= static_cast<int>(devices.size()))
            return MidiStatus::failed("The specified device identifier is out of range");
        name = device == -1 ? defaultName : devices[static_cast<std::size_t>(device)];
        return MidiStatus::ok();
    }

    MidiStatus open(int device, Handle& handle) override {
        log.push_back("open " + std::to_string(device));
        if (refuseOpen.count(device) || device < -1 || device >= static_cast<int>(devices.size()))
            return MidiStatus::failed(refusalText);
        handle = nextHandle++;
        openPorts[handle] = device;
        return MidiStatus::ok();
    }

    // The service goes away under its open ports: they count as lost.
    void loseService() {
        for (const auto& [handle, device] : openPorts)
            lostPorts.insert(handle);
        openPorts.clear();
    }

    bool isLost(Handle handle) override { return lostPorts.count(handle) != 0; }

    // A device goes away (unplugged): it leaves the list, and the next send on a port open on it
    // fails as the service's does, naming it, and leaves the port lost.
    void unplug(const std::string& name) {
        const auto it = std::find(devices.begin(), devices.end(), name);
        const int device = static_cast<int>(it - devices.begin());
        for (const auto& [handle, open] : openPorts)
            if (open == device)
                unplugged[handle] = name;
        devices.erase(it);
    }

    MidiStatus close(Handle handle) override {
        if (lostPorts.erase(handle) != 0) {
            log.push_back("close lost");
            return MidiStatus::ok();
        }
        log.push_back("close " + std::to_string(openPorts.count(handle) ? openPorts[handle] : -99));
        if (!openPorts.count(handle))
            return MidiStatus::failed("Invalid handle");
        if (refuseClose)
            return MidiStatus::failed(refusalText);
        openPorts.erase(handle);
        return MidiStatus::ok();
    }

    MidiStatus sendLong(Handle handle, std::span<const std::uint8_t> bytes, Done done) override {
        log.push_back("send " + std::to_string(openPorts.count(handle) ? openPorts[handle] : -99));
        if (!openPorts.count(handle))
            return MidiStatus::failed("Invalid handle");
        if (const auto gone = unplugged.find(handle); gone != unplugged.end()) {
            const std::string text =
                "The MIDI output port \"" + gone->second + "\" is no longer there";
            openPorts.erase(handle);
            lostPorts.insert(handle);
            unplugged.erase(gone);
            return MidiStatus::failed(text);
        }
        if (refuseSend)
            return MidiStatus::failed(refusalText);
        inFlight.push_back({bytes, std::move(done)});
        return MidiStatus::ok();
    }

    std::map<Handle, int> connections; // handle -> ports connected to it; none when missing
    // False: a service that does not tell who listens on a port (as WinMM): the count fails,
    // with nothing logged.
    bool countsConnections = true;

    MidiStatus connectionCount(Handle handle, int& count) override {
        if (!countsConnections)
            return MidiStatus::failed("Connections unknown");
        log.push_back("connections " +
                      std::to_string(openPorts.count(handle) ? openPorts[handle] : -99));
        if (!openPorts.count(handle))
            return MidiStatus::failed("Invalid handle");
        count = connections.count(handle) ? connections[handle] : 0;
        return MidiStatus::ok();
    }

    bool reopensClosedPort() const override { return reopensClosed; }
    bool startFailuresOnce() const override { return startOnce; }

    std::size_t inFlightCount() const { return inFlight.size(); }

    // Reports every queued message as done, from a thread of the service's own; returns when the
    // reports have been made.
    void completeAllFromServiceThread() {
        std::vector<Pending> batch;
        batch.swap(inFlight);
        const auto report = [this, &batch] {
            for (Pending& p : batch) {
                sent.emplace_back(p.bytes.begin(), p.bytes.end());
                p.done();
            }
        };
#if defined(__EMSCRIPTEN__)
        // The web page's build has no threads: the reports come from the caller's, as the browser
        // makes them, and still reach the owner only through its posts.
        report();
#else
        std::thread service(report);
        service.join();
#endif
    }

    std::string lastOpenDevice() const {
        return openPorts.empty() ? "none" : std::to_string(openPorts.rbegin()->second);
    }

private:
    struct Pending {
        std::span<const std::uint8_t> bytes;
        Done done;
    };
    std::vector<Pending> inFlight;
    std::map<Handle, std::string> unplugged; // open ports whose device went away
    Handle nextHandle = 1;
};
