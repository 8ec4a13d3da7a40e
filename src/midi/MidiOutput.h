#pragma once

#include "midi/MidiSystem.h"
#include "midi/PostToOwner.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The MIDI output port component: one port of the MIDI service, opened by device number (-1 the
// default output). Failures raise EmidioutputError with the service's text. Made, used and
// destroyed on one thread (the window's); sent buffers are released on that thread.
class TMidiOutput {
public:
    // Sent buffers are released through `post`, on the thread that made the component.
    TMidiOutput(MidiSystem& system, PostToOwner post);
    ~TMidiOutput();
    TMidiOutput(const TMidiOutput&) = delete;
    TMidiOutput& operator=(const TMidiOutput&) = delete;

    // The service's device count, read when first asked (so that making the component asks the
    // service nothing) and again after RefreshDeviceCount(). Each read takes the service's port
    // list: until the next one, a device number opens the port it named then.
    int DeviceCount() const;
    void RefreshDeviceCount() { deviceCount_.reset(); }

    std::int32_t DeviceID() const { return deviceId_; }
    // Checks the number against the service's current device count and takes the device's name.
    void SetDeviceID(std::int32_t device);
    // Name of the device last set through SetDeviceID; empty before the first set.
    const std::string& ProductName() const { return productName_; }

    // True when the port is open afterwards; reports nothing on failure.
    bool Open();
    // True when a port was open and is now closed; raises when the service refuses (port stays
    // open).
    bool Close();
    bool IsOpen() const { return handle_ != 0; }
    // The open port went away with its service; Close() then succeeds without asking it.
    bool PortLost() const { return handle_ != 0 && system_.isLost(handle_); }

    // Copies count bytes (zero bytes included) and queues them as one long message; returns without
    // waiting for the transmission.
    void SendLong(const std::uint8_t* data, std::uint16_t count);

    // Ports of other programs connected to the open port; none when no port is open or the
    // service cannot tell (WinMM does not say who listens).
    std::optional<int> ConnectionCount() const;

    // Buffers handed to the service and not yet released.
    std::size_t PendingBuffers() const { return pending_.size(); }

    // Called on the owning thread each time a sent buffer has been released.
    std::function<void()> Onmidioutput;

private:
    void raise(const MidiStatus& status) const;
    void release(std::uint64_t id);

    MidiSystem& system_;
    PostToOwner post_;
    // Releases posted before the component went and run after it find it gone.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
    mutable std::optional<int> deviceCount_;
    std::int32_t deviceId_ = -1;
    std::string productName_;
    MidiSystem::Handle handle_ = 0;
    std::uint64_t nextBuffer_ = 0;
    std::map<std::uint64_t, std::vector<std::uint8_t>> pending_;
};
