/*
 * Drives one output port of a MidiSystem, with a nonzero handle_ as the mark of an open port. A
 * device is set while the port is closed, then the port is opened, sent to and closed. Each sent
 * message waits in pending_ under its own id until the service's completion, posted to the owning
 * thread, releases it.
 */
#include "midi/MidiOutput.h"

#include "midi/EmidioutputError.h"

namespace {

// The service's description, cut to 127 characters without splitting a UTF-8 sequence.
std::string errorText(const MidiStatus& status) {
    if (!status.text() || status.text()->empty())
        return "Specified error number is out of range";
    const std::string& text = *status.text();
    constexpr std::size_t maxChars = 127;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Continuation bytes (10xxxxxx) are not counted, so the cut falls before the lead byte of
        // character 128: 200 ASCII letters return at i = 127.
        if ((byte & 0xC0) != 0x80 && chars++ == maxChars)
            return text.substr(0, i);
    }
    return text;
}

} // namespace

TMidiOutput::TMidiOutput(MidiSystem& system, PostToOwner post)
    : system_(system)
    , post_(std::move(post)) {}

std::optional<int> TMidiOutput::ConnectionCount() const {
    int count = 0;
    if (handle_ == 0 || !system_.connectionCount(handle_, count).isOk())
        return std::nullopt;
    return count;
}

int TMidiOutput::DeviceCount() const {
    if (!deviceCount_)
        deviceCount_ = system_.listDevices();
    return *deviceCount_;
}

TMidiOutput::~TMidiOutput() {
    if (handle_ != 0)
        (void)system_.close(handle_);
}

void TMidiOutput::raise(const MidiStatus& status) const {
    throw EmidioutputError(errorText(status));
}

void TMidiOutput::SetDeviceID(std::int32_t device) {
    if (IsOpen())
        throw EmidioutputError("Change to DeviceID while device was open");
    if (device >= system_.deviceCount() && device != -1)
        throw EmidioutputError("Invalid device ID");
    deviceId_ = device;
    std::string name;
    if (const MidiStatus status = system_.describe(device, name); !status.isOk())
        raise(status);
    productName_ = std::move(name);
}

bool TMidiOutput::Open() {
    if (IsOpen())
        return true;
    MidiSystem::Handle handle = 0;
    // A handle of 0 counts as a failure even with an ok status, since 0 marks a closed port.
    if (!system_.open(deviceId_, handle).isOk() || handle == 0)
        return false;
    handle_ = handle;
    return true;
}

bool TMidiOutput::Close() {
    if (!IsOpen())
        return false;
    if (const MidiStatus status = system_.close(handle_); !status.isOk())
        raise(status);
    handle_ = 0;
    return true;
}

void TMidiOutput::SendLong(const std::uint8_t* data, std::uint16_t count) {
    const std::uint64_t id = nextBuffer_++;
    // Map entries do not move when others come or go, so the bytes stay in place for the service.
    auto& buffer =
        pending_.emplace(id, std::vector<std::uint8_t>(data, data + count)).first->second;
    // The service may report from its own thread: only post the release to the owning thread.
    const MidiStatus status =
        system_.sendLong(handle_, buffer, [post = post_, alive = std::weak_ptr(alive_), this, id] {
            post([alive, this, id] {
                // Tested before this is used; the destructor runs on the same thread, so the
                // component cannot go between test and release.
                if (alive.lock())
                    release(id);
            });
        });
    if (!status.isOk()) {
        pending_.erase(id);
        raise(status);
    }
}

void TMidiOutput::release(std::uint64_t id) {
    // A send whose caller was told it failed (the service answered too late) reports nothing.
    if (pending_.erase(id) == 0)
        return;
    // The entry is already erased, so PendingBuffers() read in the handler leaves it out.
    if (Onmidioutput)
        Onmidioutput();
}
