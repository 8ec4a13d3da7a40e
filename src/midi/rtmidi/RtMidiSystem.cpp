#include "midi/rtmidi/RtMidiSystem.h"

#include "midi/BoundedMidiSystem.h"
#include "midi/rtmidi/AlsaSequencer.h"
#include "midi/rtmidi/JackWatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <iostream>
#include <jack/jack.h>
#include <memory>
#include <mutex>
#include <optional>
#include <rtmidi/RtMidi.h>
#include <semaphore.h>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

const char* const RtMidiSystem::VirtualPortDescription = "dodoraz virtual output";
const char* const RtMidiSystem::VirtualPortName = "virtual output";

namespace {

// The device port's name as other programs see it in their patchbays.
constexpr const char* DevicePortName = "output";

// What the user can do without any MIDI service: plug in the device, start a service, or name the
// JACK server that runs.
// JACK looks for the server that JACK_DEFAULT_SERVER names, "default" when it is unset. The whole
// text fits the 127 characters a MIDI output's error text keeps (longer server names are cut with
// "..."), and it stays one line whatever the variable holds.
std::string noServiceText() {
    const char* set = std::getenv("JACK_DEFAULT_SERVER");
    std::string name = set ? set : "default";
    std::replace_if(
        name.begin(), name.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, '?');
    // At most 22 characters (UTF-8) of the name: what the 127 leave for it.
    constexpr std::size_t nameChars = 22;
    std::vector<std::size_t> starts; // where each character begins
    for (std::size_t i = 0; i < name.size(); ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    if (starts.size() > nameChars)
        name = name.substr(0, starts[nameChars - 3]) + "...";
    // What to do: a USB device's driver brings the ALSA sequencer with it.
    return "No MIDI service: plug in the device, or start PipeWire or the JACK server \"" + name +
           "\" (JACK_DEFAULT_SERVER)";
}

// Closes RtMidi's open port without waiting for JACK's next cycle (see the gate at the end).
void closePort(RtMidiOut& out);

constexpr const char* InvalidHandleText = "No MIDI output port is open (invalid handle)";
constexpr const char* ServerGoneText = "The JACK server has stopped";
constexpr const char* NoneChosenText = "No MIDI output port is chosen";

std::string goneText(const std::string& port) {
    return "The MIDI output port \"" + port + "\" is no longer there";
}

// How long a caller waits for one call into the service.
constexpr std::chrono::milliseconds CallLimit{2000};
// How long closing a port waits at most for the last message to leave it.
constexpr std::chrono::milliseconds DrainLimit{1000};

// Route the libraries' own diagnostics away from stderr; their failures reach us as results.
void silenceLibraries() {
    static const bool done = [] {
        JackWatch::Silence();
        AlsaSequencer::Silence();
        return true;
    }();
    (void)done;
}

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

// Everything below runs on the thread that calls the system (the bounded worker), except what is
// marked atomic.
struct RtMidiSystem::Impl {
    std::string clientName;
    Service service = Service::Automatic;
    std::unique_ptr<RtMidiOut> out;
    std::optional<std::string> error; // first error RtMidi reported during the current call
    // The ports as last listed: device number d names listed[d] until the next listing.
    std::vector<std::string> listed;
    std::string openPortName; // the port the open device port sends to; empty for our own
    // Device -1 is open on JACK, but its port is not yet in the server's graph (see open()).
    bool virtualPortDue = false;
    // Written on the worker, read from any thread (isLost() asks without a round trip).
    std::atomic<Handle> openHandle{0};
    std::atomic<Handle> lostHandle{0}; // open when the service went away: closing it succeeds
    Handle nextHandle = 1;
    // A client of our own that JACK tells when the server goes away; RtMidi is not told.
    JackWatch watcher;
    bool jack = false;                          // the service is a JACK server
    std::optional<std::uint32_t> lastSendFrame; // frame clock at the last send on this connection
    std::optional<std::uint32_t> openFrame;     // frame clock when the open port was made
    std::chrono::steady_clock::time_point openedAt;

    static void onError(RtMidiError::Type, const std::string& text, void* self) {
        auto& impl = *static_cast<Impl*>(self);
        if (!impl.error)
            impl.error = text;
    }

    // Connects to the service on first use, again after it was missing, and after it went away.
    bool connect() {
        if (watcher.gone())
            dropService();
        if (out)
            return true;
        const RtMidi::Api api = service == Service::Automatic && AlsaSequencer::Opens()
                                    ? RtMidi::LINUX_ALSA
                                    : RtMidi::UNIX_JACK;
        std::string complaint;
        try {
            // RtMidi reports to std::cerr until it has our error callback; a JACK object that
            // found no server only says so there, and must go at once (each retry of it would
            // leave its buffers behind). Only this thread writes to std::cerr meanwhile.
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
        return true;
    }

    // The watcher is one more JACK client; it is opened when no caller is waiting.
    void openWatcher() {
        if (out && jack)
            watcher.open(clientName + " monitor");
    }

    // Waits until the server's frame clock has gone `cycles` periods past `from`, at most the
    // drain limit (a server that stands still).
    void waitCycles(std::uint32_t from, std::uint32_t cycles) const {
        const auto giveUp = std::chrono::steady_clock::now() + DrainLimit;
        while (watcher.frameNow() - from < cycles * watcher.period() &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // A port made a moment ago may not have its buffer in the graph yet (PipeWire gives it one a
    // few cycles later): a message sent sooner is lost. The first send waits for that.
    void letNewPortSettle() {
        if (!jack || !openFrame)
            return;
        openWatcher(); // the frame clock; until now only the time is known
        if (watcher.isOpen() && *openFrame != 0)
            waitCycles(*openFrame, 3);
        else
            std::this_thread::sleep_until(openedAt + std::chrono::milliseconds(120));
        openFrame.reset();
    }

    // Waits until the last message sent has left the port, before the port goes. A message leaves
    // our port in the first cycle after the send and reaches the next client one cycle later
    // (JACK's asynchronous mode): the wait counts the server's cycles, which run late on a busy
    // machine, and gives up after a fixed time when the server stands still.
    void letLastMessageLeave() {
        if (!jack || !lastSendFrame)
            return; // nothing sent on this connection
        waitCycles(*lastSendFrame, 3);
        lastSendFrame.reset();
    }

    // Forgets the connection to a service that has gone; a port that was open counts as closed.
    void dropService() {
        if (openHandle != 0)
            lostHandle = openHandle.exchange(0);
        virtualPortDue = false;
        lastSendFrame.reset(); // nothing sent on the next connection yet
        openFrame.reset();
        out.reset();
        watcher.close(); // a new connection tries it at once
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

    // The service's ports now.
    int liveCount() {
        unsigned int n = 0;
        if (!connect() || !run([&] { n = out->getPortCount(); }).isOk())
            return 0;
        return static_cast<int>(n);
    }

    // The service's port names now, in its order.
    std::vector<std::string> names() {
        std::vector<std::string> found;
        const int n = liveCount();
        for (int device = 0; device < n; ++device) {
            std::string name;
            if (!run([&] { name = out->getPortName(static_cast<unsigned int>(device)); }).isOk())
                break; // it went while we looked
            found.push_back(std::move(name));
        }
        return found;
    }

    // Device numbers that name a port: the listed ones (a listed port that went away fails to
    // open), and any the service has beyond them.
    int count() { return std::max(liveCount(), static_cast<int>(listed.size())); }

    int list() {
        listed = names();
        return static_cast<int>(listed.size());
    }

    MidiStatus checkDevice(int device) {
        if (!connect())
            return MidiStatus::failed(noServiceText());
        if (device < -1)
            return MidiStatus::failed(NoneChosenText); // a list with no entry chosen asks for -2
        if (device >= count())
            return MidiStatus::failed("There is no MIDI output device number " +
                                      std::to_string(device));
        return MidiStatus::ok();
    }

    // The name a device number stands for: as listed, else as the service numbers it now.
    MidiStatus nameOf(int device, std::string& name) {
        if (static_cast<std::size_t>(device) < listed.size()) {
            name = listed[static_cast<std::size_t>(device)];
            return MidiStatus::ok();
        }
        return run([&] { name = out->getPortName(static_cast<unsigned int>(device)); });
    }

    MidiStatus describe(int device, std::string& name) {
        if (MidiStatus status = checkDevice(device); !status.isOk())
            return status;
        if (device == -1) {
            name = VirtualPortDescription;
            return MidiStatus::ok();
        }
        return nameOf(device, name);
    }

    // Where the port of that name stands in the service's order now.
    std::optional<unsigned int> findNow(const std::string& name) {
        const std::vector<std::string> now = names();
        const auto it = std::find(now.begin(), now.end(), name);
        if (it == now.end())
            return std::nullopt;
        return static_cast<unsigned int>(it - now.begin());
    }

    // Whether the port our device port sends to is still there. JACK looks it up by name; the
    // sequencer's list is a few system calls.
    bool destinationPresent() {
        if (jack && watcher.isOpen())
            return watcher.portExists(openPortName);
        return findNow(openPortName).has_value();
    }

    MidiStatus open(int device, Handle& handle) {
        if (MidiStatus status = checkDevice(device); !status.isOk())
            return status;
        if (openHandle != 0)
            return MidiStatus::failed("A MIDI output port is already open");
        std::string target;
        std::optional<unsigned int> now;
        if (device != -1) {
            if (MidiStatus status = nameOf(device, target); !status.isOk())
                return status;
            now = findNow(target);
            if (!now)
                return MidiStatus::failed(goneText(target));
        }
        // On JACK a port is a change of the server's graph, which waits for the server's next
        // cycle (a few milliseconds), and so does its removal. A window opens device -1 as it is
        // made and closes it again for the stored port before it shows, and a user who steps
        // through the list passes over it: its port is made once the calls stop (the worker's idle
        // task), or at once for a call that needs it.
        if (!now && jack) {
            virtualPortDue = true;
            openPortName.clear();
            handle = openHandle = nextHandle++;
            return MidiStatus::ok();
        }
        MidiStatus status = makePort(now);
        if (!status.isOk())
            return status;
        openPortName = target;
        handle = openHandle = nextHandle++;
        return status;
    }

    // Opens our port in the service: device -1's when `device` is empty, else one connected to
    // the service's port of that number.
    MidiStatus makePort(std::optional<unsigned int> device) {
        MidiStatus status = run([&] {
            if (!device)
                out->openVirtualPort(VirtualPortName);
            else
                out->openPort(*device, DevicePortName);
        });
        if (!status.isOk()) {
            run([&] { closePort(*out); });
            return status;
        }
        openFrame = watcher.frameNow();
        openedAt = std::chrono::steady_clock::now();
        return status;
    }

    // Makes device -1's port if its open left it for later. When the service has gone or refuses,
    // the open handle counts as lost; no port is made on a service that came back meanwhile.
    MidiStatus makeDueVirtualPort() {
        if (!virtualPortDue)
            return MidiStatus::ok();
        if (watcher.gone()) {
            dropService(); // the handle is lost with the connection
            return MidiStatus::failed(ServerGoneText);
        }
        virtualPortDue = false;
        MidiStatus status = makePort(std::nullopt);
        if (!status.isOk())
            lostHandle = openHandle.exchange(0);
        return status;
    }

    MidiStatus close(Handle handle) {
        if (watcher.gone())
            dropService();
        if (handle != 0 && handle == lostHandle) {
            lostHandle = 0;
            return MidiStatus::ok();
        }
        if (handle == 0 || handle != openHandle)
            return MidiStatus::failed(InvalidHandleText);
        if (std::exchange(virtualPortDue, false)) {
            openHandle = 0; // never made: nothing to ask of the service
            return MidiStatus::ok();
        }
        letLastMessageLeave();
        MidiStatus status = run([&] { closePort(*out); });
        if (status.isOk()) {
            openHandle = 0;
            openPortName.clear();
        }
        return status;
    }

    bool isLost(Handle handle) const {
        return handle != 0 && (handle == lostHandle || (handle == openHandle && watcher.gone()));
    }

    MidiStatus sendLong(Handle handle, std::span<const std::uint8_t> bytes, const Done& done) {
        if (watcher.gone() && handle != 0 && handle == openHandle) {
            dropService();
            return MidiStatus::failed(ServerGoneText);
        }
        // RtMidi would queue bytes sent with no port open and deliver them to the next port opened.
        if (handle == 0 || handle != openHandle)
            return MidiStatus::failed(InvalidHandleText);
        if (MidiStatus status = makeDueVirtualPort(); !status.isOk())
            return status;
        letNewPortSettle();
        openWatcher(); // its frame clock tells when the message has left
        // A device unplugged (or a program ended) under the open port: the service would take the
        // bytes and deliver them nowhere. The port counts as lost; the caller may find it again.
        if (!openPortName.empty() && !destinationPresent()) {
            (void)run([&] { closePort(*out); });
            lastSendFrame.reset();
            lostHandle = openHandle.exchange(0);
            return MidiStatus::failed(goneText(openPortName));
        }
        MidiStatus status = run([&] { out->sendMessage(bytes.data(), bytes.size()); });
        // RtMidi has copied the bytes into the service's own queue by now.
        if (status.isOk()) {
            lastSendFrame = watcher.frameNow();
            if (done)
                done();
        }
        return status;
    }

    // Ports connected to our open port, by its name in the service's list.
    MidiStatus connectionCount(Handle handle, int& count);

    // Ports close and the clients leave the service here, as the system goes.
    void shutdown() {
        if (openHandle != 0)
            (void)close(openHandle);
        out.reset();
        watcher.close();
    }
};

RtMidiSystem::RtMidiSystem(std::string clientName, Service service)
    : impl_(std::make_unique<Impl>()) {
    silenceLibraries();
    impl_->clientName = std::move(clientName);
    impl_->service = service;
}

// Ports close and the clients leave the service here.
RtMidiSystem::~RtMidiSystem() {
    impl_->shutdown();
}

int RtMidiSystem::deviceCount() {
    return impl_->count();
}

int RtMidiSystem::listDevices() {
    return impl_->list();
}

MidiStatus RtMidiSystem::describe(int device, std::string& name) {
    return impl_->describe(device, name);
}

MidiStatus RtMidiSystem::open(int device, Handle& handle) {
    return impl_->open(device, handle);
}

MidiStatus RtMidiSystem::close(Handle handle) {
    return impl_->close(handle);
}

bool RtMidiSystem::isLost(Handle handle) {
    // Asked before every send, from any thread while another call may be under way: it reads only
    // what is atomic.
    return impl_->isLost(handle);
}

MidiStatus RtMidiSystem::sendLong(Handle handle, std::span<const std::uint8_t> bytes, Done done) {
    return impl_->sendLong(handle, bytes, done);
}

void RtMidiSystem::finishPending() {
    (void)impl_->makeDueVirtualPort();
    impl_->openWatcher();
}

std::unique_ptr<MidiSystem> OpenRtMidiSystem(std::string clientName,
                                             RtMidiSystem::Service service) {
    auto system = std::make_unique<BoundedMidiSystem>(
        std::make_unique<RtMidiSystem>(std::move(clientName), service), CallLimit);
    // Connecting takes tens of milliseconds, and the first look at the service's ports maps its
    // graph: start both now, while the caller goes on.
    system->post([](MidiSystem& inner) { (void)inner.listDevices(); });
    system->whenIdle(
        [](MidiSystem& inner) { static_cast<RtMidiSystem&>(inner).finishPending(); }); // made above
    return system;
}

// Our open port is named VirtualPortName or DevicePortName. ALSA tells the process of each
// client, as the thread that opened it (our worker); JACK does not (jack_get_client_pid is the
// server's only), so there it is the port of the client of our name, or of the name JACK gives a
// second client of that name ("name-01").
MidiStatus RtMidiSystem::Impl::connectionCount(Handle handle, int& count) {
    if (watcher.gone() && handle != 0 && handle == openHandle) {
        dropService();
        return MidiStatus::failed(ServerGoneText);
    }
    if (handle == 0 || handle != openHandle)
        return MidiStatus::failed(InvalidHandleText);
    count = 0;
    if (virtualPortDue) {
        // Made by this call, so nothing is connected to it yet. The watch is not asked: PipeWire's
        // library tells its other clients of a new port a moment later, and until then complains
        // on stderr of the port it is asked about.
        return makeDueVirtualPort();
    }
    const auto ours = [](const std::string& portName) {
        return portName == VirtualPortName || portName == DevicePortName;
    };
    if (jack) {
        openWatcher();
        if (!watcher.isOpen())
            return MidiStatus::failed(noServiceText());
        return watcher.connectionCount(clientName, ours, count);
    }
    MidiStatus status = AlsaSequencer::ConnectionCount(ours, count);
    if (!status.isOk() && !status.text())
        return MidiStatus::failed(noServiceText());
    return status;
}

MidiStatus RtMidiSystem::connectionCount(Handle handle, int& count) {
    return impl_->connectionCount(handle, count);
}

// RtMidi's JACK output (5.0) unregisters its port while its process callback may still run with
// that port: on PipeWire's JACK library the callback then gets no buffer, and the library prints
// "'mb != NULL' failed ... jack_midi_clear_buffer()" on stderr (with JACK's own library it may
// read a port being freed). So each client's process callback passes through a gate: a port's
// removal closes it and waits for a callback under way to end (microseconds), and the client's
// next port opens it again, before RtMidi stores that port (its callback does nothing without
// one). Deactivating the client instead would cost two graph changes, about 40 ms, at every port
// switch. These definitions take the place of JACK's for the whole program; each passes on to
// JACK's own.
namespace {

template <typename Function> Function jacksOwn(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// One client's process callback, passed through while no port of the client is being removed.
struct CallbackGate {
    jack_client_t* client;
    JackProcessCallback callback;
    void* arg;
    std::atomic<bool> inCallback{false};
    std::atomic<bool> closing{false};
};

std::mutex gatesLock;
std::vector<std::unique_ptr<CallbackGate>> gates;

CallbackGate* gateOf(jack_client_t* client) {
    const std::lock_guard lock(gatesLock);
    const auto it = std::find_if(gates.begin(), gates.end(),
                                 [client](const auto& g) { return g->client == client; });
    return it == gates.end() ? nullptr : it->get();
}

int gatedProcess(jack_nframes_t frames, void* arg) {
    auto* const gate = static_cast<CallbackGate*>(arg);
    // Flag first, then look: a removal either sees the flag and waits, or is seen here.
    gate->inCallback.store(true);
    const int result = gate->closing.load() ? 0 : gate->callback(frames, gate->arg);
    gate->inCallback.store(false);
    return result;
}

} // namespace

extern "C" int jack_set_process_callback(jack_client_t* client, JackProcessCallback callback,
                                         void* arg) {
    static const auto setCallback =
        jacksOwn<int (*)(jack_client_t*, JackProcessCallback, void*)>("jack_set_process_callback");
    CallbackGate* gate = gateOf(client);
    if (!gate) {
        auto made = std::make_unique<CallbackGate>();
        made->client = client;
        gate = made.get();
        const std::lock_guard lock(gatesLock);
        gates.push_back(std::move(made));
    }
    // JACK takes a callback only while the client is inactive: once it has, no cycle reads the
    // gate until the client is activated. A refusal leaves a running gate as it was.
    const int result = setCallback(client, gatedProcess, gate);
    if (result == 0) {
        gate->callback = callback;
        gate->arg = arg;
    }
    return result;
}

extern "C" int jack_port_unregister(jack_client_t* client, jack_port_t* port) {
    static const auto unregister =
        jacksOwn<int (*)(jack_client_t*, jack_port_t*)>("jack_port_unregister");
    if (CallbackGate* const gate = gateOf(client)) {
        gate->closing.store(true);
        while (gate->inCallback.load())
            std::this_thread::yield();
    }
    return unregister(client, port);
}

extern "C" jack_port_t* jack_port_register(jack_client_t* client, const char* portName,
                                           const char* portType, unsigned long flags,
                                           unsigned long bufferSize) {
    static const auto registerPort =
        jacksOwn<jack_port_t* (*)(jack_client_t*, const char*, const char*, unsigned long,
                                  unsigned long)>("jack_port_register");
    jack_port_t* const port = registerPort(client, portName, portType, flags, bufferSize);
    if (CallbackGate* const gate = gateOf(client))
        gate->closing.store(false);
    return port;
}

namespace {

// RtMidi's close waits up to one JACK cycle (5.3 ms at 256 frames and 48 kHz) for its callback to
// see the close coming. With JACK's own library the gate above already keeps the callback off the
// port that goes (a JACK port is an entry of the server's shared table, never freed under a
// cycle), so a close of ours skips that wait: it takes what the callback has posted and goes on.
// Only the thread inside closePort() skips it, and only RtMidi's one wait there. PipeWire's JACK
// library keeps the wait: with ports removed without it, fast switches had the library drop the
// client (the watcher saw the server go), now and then crash.
thread_local bool closingPort = false;

bool pipeWireServes() {
    static const bool loaded = [] {
        void* const library = dlopen("libpipewire-0.3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (library)
            dlclose(library);
        return library != nullptr;
    }();
    return loaded;
}

void closePort(RtMidiOut& out) {
    closingPort = true;
    struct Reset {
        ~Reset() { closingPort = false; }
    } reset;
    out.closePort();
}

} // namespace

extern "C" int sem_timedwait(sem_t* semaphore, const struct timespec* until) {
    static const auto wait = jacksOwn<int (*)(sem_t*, const struct timespec*)>("sem_timedwait");
    if (closingPort && !pipeWireServes()) {
        const std::lock_guard lock(gatesLock);
        if (!gates.empty()) {
            closingPort = false;
            (void)sem_trywait(semaphore);
            return 0;
        }
    }
    return wait(semaphore, until);
}

extern "C" int jack_client_close(jack_client_t* client) {
    static const auto close = jacksOwn<int (*)(jack_client_t*)>("jack_client_close");
    const int result = close(client);
    const std::lock_guard lock(gatesLock);
    gates.erase(std::remove_if(gates.begin(), gates.end(),
                               [client](const auto& g) { return g->client == client; }),
                gates.end());
    return result;
}
