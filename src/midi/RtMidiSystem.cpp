#include "midi/RtMidiSystem.h"

#include <rtmidi/RtMidi.h>

#if defined(__linux__)
#include <alsa/asoundlib.h>
#include <jack/jack.h>
#endif

#include <cstdarg>
#include <optional>

const char* const RtMidiSystem::VirtualPortDescription =
    "dodoraz virtual output (connect it to the device)";

namespace {

// Port names as other programs see them in their patchbays.
constexpr const char* VirtualPortName = "virtual output";
constexpr const char* DevicePortName = "output";

constexpr const char* NoServiceText =
    "No MIDI service: the ALSA sequencer cannot be opened and no JACK server is running";
constexpr const char* InvalidHandleText = "No MIDI output port is open (invalid handle)";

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

// Which API to use, probed without RtMidi so that nothing is printed when a service is missing.
std::optional<RtMidi::Api> availableApi(const std::string& clientName,
                                        RtMidiSystem::Service service) {
    snd_seq_t* seq = nullptr;
    if (service == RtMidiSystem::Service::Automatic &&
        snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) == 0) {
        snd_seq_close(seq);
        return RtMidi::LINUX_ALSA;
    }
    jack_status_t status{};
    if (jack_client_t* client = jack_client_open(clientName.c_str(), JackNoStartServer, &status)) {
        jack_client_close(client);
        return RtMidi::UNIX_JACK;
    }
    return std::nullopt;
}
#else
void silenceLibraries() {}
std::optional<RtMidi::Api> availableApi(const std::string&, RtMidiSystem::Service) {
    return RtMidi::UNSPECIFIED;
}
#endif

} // namespace

struct RtMidiSystem::Impl {
    std::string clientName;
    Service service = Service::Automatic;
    std::unique_ptr<RtMidiOut> out;
    std::optional<std::string> error; // first error RtMidi reported during the current call
    Handle openHandle = 0;
    Handle nextHandle = 1;

    static void onError(RtMidiError::Type, const std::string& text, void* self) {
        auto& impl = *static_cast<Impl*>(self);
        if (!impl.error)
            impl.error = text;
    }

    // Connects to the service on first use, and again after it was missing.
    bool connect() {
        if (out)
            return true;
        const std::optional<RtMidi::Api> api = availableApi(clientName, service);
        if (!api)
            return false;
        try {
            out = std::make_unique<RtMidiOut>(*api, clientName);
            out->setErrorCallback(&Impl::onError, this);
        } catch (const RtMidiError&) {
            out.reset();
        }
        return out != nullptr;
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
    if (handle == 0 || handle != impl_->openHandle)
        return MidiStatus::failed(InvalidHandleText);
    MidiStatus status = impl_->run([&] { impl_->out->closePort(); });
    if (status.isOk())
        impl_->openHandle = 0;
    return status;
}

MidiStatus RtMidiSystem::sendLong(Handle handle, std::span<const std::uint8_t> bytes, Done done) {
    // RtMidi would queue bytes sent with no port open and deliver them to the next port opened.
    if (handle == 0 || handle != impl_->openHandle)
        return MidiStatus::failed(InvalidHandleText);
    MidiStatus status = impl_->run([&] { impl_->out->sendMessage(bytes.data(), bytes.size()); });
    // RtMidi has copied the bytes into the service's own queue by now.
    if (status.isOk() && done)
        done();
    return status;
}
