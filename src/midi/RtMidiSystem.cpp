#include "midi/RtMidiSystem.h"

#include <rtmidi/RtMidi.h>

#if defined(__linux__)
#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <unistd.h>
#endif

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

const char* const RtMidiSystem::VirtualPortDescription =
    "dodoraz virtual output (connect it to the device)";

namespace {

// Port names as other programs see them in their patchbays.
constexpr const char* VirtualPortName = "virtual output";
constexpr const char* DevicePortName = "output";

constexpr const char* NoServiceText =
    "No MIDI service: the ALSA sequencer cannot be opened and no JACK server is running";
constexpr const char* InvalidHandleText = "No MIDI output port is open (invalid handle)";
constexpr const char* ServerGoneText = "The JACK server has stopped; pick the MIDI port again";

#if defined(__linux__)
void silentJack(const char*) {}
void silentAlsa(const char*, int, const char*, int, const char*, ...) {}

// Route the libraries' own diagnostics away from stderr; their failures reach us as results.
void silenceLibraries() {
    static const bool done = [] {
        jack_set_error_function(silentJack);
        jack_set_info_function(silentJack);
        snd_lib_error_set_handler(silentAlsa);
        return true;
    }();
    (void)done;
}

struct JackClientClose {
    void operator()(jack_client_t* client) const { jack_client_close(client); }
};
using JackClient = std::unique_ptr<jack_client_t, JackClientClose>;

#else
void silenceLibraries() {}
#endif

// Takes what is written to std::cerr while it lives.
class CerrCapture {
public:
    CerrCapture()
        : saved_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~CerrCapture() {
        std::cerr.rdbuf(saved_);
        std::cerr.clear();
    }
    CerrCapture(const CerrCapture&) = delete;
    CerrCapture& operator=(const CerrCapture&) = delete;

    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* saved_;
};

} // namespace

struct RtMidiSystem::Impl {
    std::string clientName;
    Service service = Service::Automatic;
    std::unique_ptr<RtMidiOut> out;
    std::optional<std::string> error; // first error RtMidi reported during the current call
    Handle openHandle = 0;
    Handle lostHandle = 0; // open when the service went away: closing it succeeds
    Handle nextHandle = 1;
#if defined(__linux__)
    // A client of our own that JACK tells when the server goes away; RtMidi is not told.
    JackClient watcher;
#endif
    std::atomic<bool> serviceGone{false};
    bool jack = false; // the service is a JACK server
    std::chrono::steady_clock::time_point lastSend;
    std::chrono::steady_clock::duration drainTime = std::chrono::milliseconds(100); // until known
    QObject context; // on the owning thread: deferred work runs there

    static void onError(RtMidiError::Type, const std::string& text, void* self) {
        auto& impl = *static_cast<Impl*>(self);
        if (!impl.error)
            impl.error = text;
    }

    // Connects to the service on first use, again after it was missing, and after it went away.
    bool connect() {
        if (serviceGone)
            dropService();
        if (out)
            return true;
        RtMidi::Api api = RtMidi::UNSPECIFIED;
#if defined(__linux__)
        snd_seq_t* seq = nullptr;
        api = RtMidi::UNIX_JACK;
        if (service == Service::Automatic &&
            snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) == 0) {
            snd_seq_close(seq);
            api = RtMidi::LINUX_ALSA;
        }
#endif
        std::string complaint;
        try {
            // RtMidi reports to std::cerr until it has our error callback; a JACK object that
            // found no server only says so there, and must go at once (each retry of it would
            // leave its buffers behind).
            const CerrCapture capture;
            out = std::make_unique<RtMidiOut>(api, clientName);
            complaint = capture.text();
        } catch (const RtMidiError&) {
            out.reset();
            return false;
        }
        if (!complaint.empty()) {
            out.reset();
            return false;
        }
        out->setErrorCallback(&Impl::onError, this);
        jack = api == RtMidi::UNIX_JACK;
        if (jack) {
            // The watcher is one more JACK client: open it once the window's thread is idle, so
            // that it does not lengthen the start.
            QTimer::singleShot(0, &context, [this] { openWatcher(); });
        }
        return true;
    }

    void openWatcher() {
#if defined(__linux__)
        if (!out || watcher)
            return;
        jack_status_t status{};
        const std::string name = clientName + " monitor";
        watcher.reset(jack_client_open(name.c_str(), JackNoStartServer, &status));
        if (!watcher)
            return;
        jack_on_shutdown(
            watcher.get(), [](void* self) { static_cast<Impl*>(self)->serviceGone = true; }, this);
        // A message leaves our port in the next cycle and reaches the next client one cycle
        // later (JACK's asynchronous mode): a port closed sooner would lose it. Allow twice that.
        const double periodUs = 1e6 * jack_get_buffer_size(watcher.get()) /
                                std::max<jack_nframes_t>(1, jack_get_sample_rate(watcher.get()));
        drainTime = std::chrono::microseconds(static_cast<long>(4 * periodUs)) +
                    std::chrono::milliseconds(20); // cycles run late on a busy machine
#endif
    }

    // Waits until the last message sent has left the port, before the port goes.
    void letLastMessageLeave() {
        if (!jack || lastSend == std::chrono::steady_clock::time_point{})
            return; // nothing sent on this connection
        if (!watcher)
            openWatcher(); // tells the period
        std::this_thread::sleep_until(lastSend + drainTime);
    }

    // Forgets the connection to a service that has gone; a port that was open counts as closed.
    void dropService() {
        lostHandle = std::exchange(openHandle, 0);
        lastSend = {}; // nothing sent on the next connection yet
        out.reset();
#if defined(__linux__)
        watcher.reset();
#endif
        serviceGone = false;
    }

    // Runs one RtMidi call and turns what it reported into a status.
    template <typename Call> MidiStatus run(Call&& call) {
        error.reset();
        try {
            call();
        } catch (const RtMidiError& e) {
            if (!error)
                error = e.getMessage();
        }
        if (error)
            return MidiStatus::failed(std::exchange(error, std::nullopt));
        return MidiStatus::ok();
    }

    int count() {
        unsigned int n = 0;
        if (!connect() || !run([&] { n = out->getPortCount(); }).isOk())
            return 0;
        return static_cast<int>(n);
    }

    MidiStatus checkDevice(int device) {
        if (!connect())
            return MidiStatus::failed(NoServiceText);
        if (device < -1 || device >= count())
            return MidiStatus::failed("There is no MIDI output device number " +
                                      std::to_string(device));
        return MidiStatus::ok();
    }
};

RtMidiSystem::RtMidiSystem(std::string clientName, Service service)
    : impl_(std::make_unique<Impl>()) {
    silenceLibraries();
    impl_->clientName = std::move(clientName);
    impl_->service = service;
}

RtMidiSystem::~RtMidiSystem() = default;

int RtMidiSystem::deviceCount() {
    return impl_->count();
}

MidiStatus RtMidiSystem::describe(int device, std::string& name) {
    if (MidiStatus status = impl_->checkDevice(device); !status.isOk())
        return status;
    if (device == -1) {
        name = VirtualPortDescription;
        return MidiStatus::ok();
    }
    return impl_->run([&] { name = impl_->out->getPortName(static_cast<unsigned int>(device)); });
}

MidiStatus RtMidiSystem::open(int device, Handle& handle) {
    if (MidiStatus status = impl_->checkDevice(device); !status.isOk())
        return status;
    if (impl_->openHandle != 0)
        return MidiStatus::failed("A MIDI output port is already open");
    MidiStatus status = impl_->run([&] {
        if (device == -1)
            impl_->out->openVirtualPort(VirtualPortName);
        else
            impl_->out->openPort(static_cast<unsigned int>(device), DevicePortName);
    });
    if (!status.isOk()) {
        impl_->run([&] { impl_->out->closePort(); });
        return status;
    }
    handle = impl_->openHandle = impl_->nextHandle++;
    return status;
}

MidiStatus RtMidiSystem::close(Handle handle) {
    if (impl_->serviceGone)
        impl_->dropService();
    if (handle != 0 && handle == impl_->lostHandle) {
        impl_->lostHandle = 0;
        return MidiStatus::ok();
    }
    if (handle == 0 || handle != impl_->openHandle)
        return MidiStatus::failed(InvalidHandleText);
    impl_->letLastMessageLeave();
    MidiStatus status = impl_->run([&] { impl_->out->closePort(); });
    if (status.isOk())
        impl_->openHandle = 0;
    return status;
}

MidiStatus RtMidiSystem::sendLong(Handle handle, std::span<const std::uint8_t> bytes, Done done) {
    if (impl_->serviceGone && handle != 0 && handle == impl_->openHandle) {
        impl_->dropService();
        return MidiStatus::failed(ServerGoneText);
    }
    // RtMidi would queue bytes sent with no port open and deliver them to the next port opened.
    if (handle == 0 || handle != impl_->openHandle)
        return MidiStatus::failed(InvalidHandleText);
    MidiStatus status = impl_->run([&] { impl_->out->sendMessage(bytes.data(), bytes.size()); });
    // RtMidi has copied the bytes into the service's own queue by now.
    if (status.isOk()) {
        impl_->lastSend = std::chrono::steady_clock::now();
        if (done)
            done();
    }
    return status;
}

// Our open port is named VirtualPortName or DevicePortName. ALSA tells the process of each
// client; JACK does not (jack_get_client_pid is the server's only), so there it is the port of the
// client of our name, or of the name JACK gives a second client of that name ("name-01").
MidiStatus RtMidiSystem::connectionCount(Handle handle, int& count) {
    if (impl_->serviceGone && handle != 0 && handle == impl_->openHandle) {
        impl_->dropService();
        return MidiStatus::failed(ServerGoneText);
    }
    if (handle == 0 || handle != impl_->openHandle)
        return MidiStatus::failed(InvalidHandleText);
    count = 0;
    const auto ours = [](const std::string& portName) {
        return portName == VirtualPortName || portName == DevicePortName;
    };
#if defined(__linux__)
    if (impl_->jack) {
        if (!impl_->watcher)
            impl_->openWatcher();
        jack_client_t* client = impl_->watcher.get();
        if (!client)
            return MidiStatus::failed(NoServiceText);
        const auto ourClient = [&](const std::string& name) {
            const std::string& base = impl_->clientName;
            return name == base ||
                   (name.size() == base.size() + 3 && name.starts_with(base + "-") &&
                    std::isdigit(static_cast<unsigned char>(name[base.size() + 1])) &&
                    std::isdigit(static_cast<unsigned char>(name[base.size() + 2])));
        };
        const std::unique_ptr<const char*, decltype(&jack_free)> ports(
            jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput), &jack_free);
        std::vector<std::string> found;
        for (const char** name = ports.get(); name && *name; ++name) {
            const std::string full = *name;
            const std::size_t colon = full.find(':');
            if (colon != std::string::npos && ours(full.substr(colon + 1)) &&
                ourClient(full.substr(0, colon)))
                found.push_back(full);
        }
        if (found.size() != 1)
            return MidiStatus::failed(found.empty()
                                          ? "The open MIDI port is not in the JACK server's list"
                                          : "More than one " + impl_->clientName +
                                                " is running: which JACK port is ours is unknown");
        const std::unique_ptr<const char*, decltype(&jack_free)> connected(
            jack_port_get_all_connections(client, jack_port_by_name(client, found[0].c_str())),
            &jack_free);
        for (const char** other = connected.get(); other && *other; ++other)
            ++count;
        return MidiStatus::ok();
    }
    snd_seq_t* opened = nullptr;
    if (snd_seq_open(&opened, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) != 0)
        return MidiStatus::failed(NoServiceText);
    const std::unique_ptr<snd_seq_t, decltype(&snd_seq_close)> seq(opened, &snd_seq_close);
    snd_seq_client_info_t* clientInfo = nullptr;
    snd_seq_port_info_t* portInfo = nullptr;
    snd_seq_query_subscribe_t* subscribers = nullptr;
    snd_seq_client_info_alloca(&clientInfo);
    snd_seq_port_info_alloca(&portInfo);
    snd_seq_query_subscribe_alloca(&subscribers);
    snd_seq_client_info_set_client(clientInfo, -1);
    while (snd_seq_query_next_client(seq.get(), clientInfo) >= 0) {
        if (snd_seq_client_info_get_pid(clientInfo) != ::getpid())
            continue;
        snd_seq_port_info_set_client(portInfo, snd_seq_client_info_get_client(clientInfo));
        snd_seq_port_info_set_port(portInfo, -1);
        while (snd_seq_query_next_port(seq.get(), portInfo) >= 0) {
            if (!ours(snd_seq_port_info_get_name(portInfo)))
                continue;
            snd_seq_query_subscribe_set_root(subscribers, snd_seq_port_info_get_addr(portInfo));
            snd_seq_query_subscribe_set_type(subscribers, SND_SEQ_QUERY_SUBS_READ);
            snd_seq_query_subscribe_set_index(subscribers, 0);
            while (snd_seq_query_port_subscribers(seq.get(), subscribers) >= 0) {
                ++count;
                snd_seq_query_subscribe_set_index(
                    subscribers, snd_seq_query_subscribe_get_index(subscribers) + 1);
            }
            return MidiStatus::ok();
        }
    }
    return MidiStatus::failed("The open MIDI port is not in the ALSA sequencer's list");
#else
    (void)ours;
    return MidiStatus::failed("This MIDI service does not tell what is connected to a port");
#endif
}
