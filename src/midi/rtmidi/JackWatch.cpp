#include "midi/rtmidi/JackWatch.h"

#include <algorithm>
#include <cctype>
#include <jack/jack.h>
#include <vector>

namespace {

void silentJack(const char*) {}

using PortList = std::unique_ptr<const char*, decltype(&jack_free)>;

} // namespace

void JackWatch::Silence() {
    jack_set_error_function(silentJack);
    jack_set_info_function(silentJack);
}

void JackWatch::Close::operator()(jack_client_t* client) const {
    jack_client_close(client);
}

void JackWatch::open(const std::string& name) {
    if (client_ || std::chrono::steady_clock::now() < retry_)
        return;
    jack_status_t status{};
    client_.reset(jack_client_open(name.c_str(), JackNoStartServer, &status));
    if (!client_) {
        // It fails, for one, when a client of this process is named like the server: libjack
        // then refuses every further client.
        retry_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        return;
    }
    jack_on_shutdown(
        client_.get(), [](void* self) { static_cast<JackWatch*>(self)->gone_ = true; }, this);
    // PipeWire's JACK library tells only active clients that the server went away; jackd tells
    // every client. Active without ports or a process callback costs the graph nothing.
    (void)jack_activate(client_.get());
    period_ = std::max<jack_nframes_t>(1, jack_get_buffer_size(client_.get()));
}

void JackWatch::close() {
    client_.reset();
    retry_ = {};
    gone_ = false;
}

std::uint32_t JackWatch::frameNow() const {
    return client_ ? jack_last_frame_time(client_.get()) : 0;
}

bool JackWatch::portExists(const std::string& name) const {
    return client_ && jack_port_by_name(client_.get(), name.c_str()) != nullptr;
}

MidiStatus JackWatch::connectionCount(const std::string& clientName,
                                      const std::function<bool(const std::string&)>& ours,
                                      int& count) const {
    count = 0;
    jack_client_t* client = client_.get();
    const auto ourClient = [&](const std::string& name) {
        const std::string& base = clientName;
        return name == base || (name.size() == base.size() + 3 && name.starts_with(base + "-") &&
                                std::isdigit(static_cast<unsigned char>(name[base.size() + 1])) &&
                                std::isdigit(static_cast<unsigned char>(name[base.size() + 2])));
    };
    const PortList ports(jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput),
                         &jack_free);
    std::vector<std::string> found;
    for (const char** name = ports.get(); name && *name; ++name) {
        const std::string full = *name;
        const std::size_t colon = full.find(':');
        if (colon != std::string::npos && ours(full.substr(colon + 1)) &&
            ourClient(full.substr(0, colon)))
            found.push_back(full);
    }
    // A port opened a moment ago may not be in the list yet (PipeWire's JACK library shows it a
    // little later): nothing is connected to it so far, and a caller may wait.
    if (found.empty())
        return MidiStatus::ok();
    if (found.size() != 1)
        return MidiStatus::failed("More than one " + clientName +
                                  " is running: which JACK port is ours is unknown");
    const PortList connected(
        jack_port_get_all_connections(client, jack_port_by_name(client, found[0].c_str())),
        &jack_free);
    for (const char** other = connected.get(); other && *other; ++other)
        ++count;
    return MidiStatus::ok();
}
