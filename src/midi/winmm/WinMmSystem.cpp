#include "midi/winmm/WinMmSystem.h"

#include "midi/winmm/WinMmApi.h"
#include "platform/win32/WideText.h"

#include <atomic>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

const char* const WinMmSystem::ConnectionsUnknownText =
    "The Windows MIDI service does not tell which programs receive from a port";

namespace {

// WinMM's device number: -1 becomes MIDI_MAPPER, (UINT)-1 as the system defines it; other negative
// numbers become numbers the system refuses.
UINT deviceId(int device) {
    return static_cast<UINT>(device);
}

// One long message handed to the system. The header and the bytes it points at stay where they are
// until the system has reported the message done and the header is unprepared.
struct Sent {
    std::vector<std::uint8_t> bytes;
    MIDIHDR header{};
    MidiSystem::Done done;
    bool finished = false; // the system reported it done, or marked it done at a reset
};

using SentByHeader = std::map<const MIDIHDR*, std::unique_ptr<Sent>>;

// What the system's reporting thread shares with the caller's: the messages in flight on each open
// port, by the port's serial number. Serial numbers are never reused, so a report that comes late
// finds nothing; a port leaves here when it is closed, and no `done` runs after that.
struct InFlight {
    std::mutex mutex;
    std::map<DWORD_PTR, SentByHeader> ports;
    DWORD_PTR nextSerial = 1;
};

InFlight& inFlight() {
    static InFlight shared;
    return shared;
}

// Counts the message as given back and runs its `done`, once; under InFlight's lock.
void finish(Sent& sent) {
    if (sent.finished)
        return;
    sent.finished = true;
    if (MidiSystem::Done done = std::exchange(sent.done, nullptr)) {
        try {
            done();
        } catch (...) {
            // Nothing may leave into the system's thread, nor out of close(); the buffer stays
            // counted as sent.
        }
    }
}

// The header's flags as the system sets them, possibly from a thread of its own.
DWORD systemFlags(MIDIHDR& header) {
    return std::atomic_ref(header.dwFlags).load(std::memory_order_acquire);
}

// The system's report on a port, from a thread of its choosing (under wine, inside midiOutLongMsg).
// WinMM allows no multimedia call here: the header is unprepared later, on the caller's thread.
// The header is only looked up, never read: a report that comes after the close finds nothing.
void CALLBACK onPortMessage(HMIDIOUT, UINT message, DWORD_PTR serial, DWORD_PTR param1, DWORD_PTR) {
    if (message != MOM_DONE)
        return;
    InFlight& shared = inFlight();
    const std::lock_guard lock(shared.mutex);
    const auto port = shared.ports.find(serial);
    if (port == shared.ports.end())
        return;
    const auto sent = port->second.find(reinterpret_cast<const MIDIHDR*>(param1));
    if (sent != port->second.end())
        finish(*sent->second);
}

} // namespace

const WinMmApi& WinMmApi::System() {
    static const WinMmApi system{
        &midiOutGetNumDevs,      &midiOutGetDevCapsW, &midiOutOpen,
        &midiOutClose,           &midiOutReset,       &midiOutPrepareHeader,
        &midiOutUnprepareHeader, &midiOutLongMsg,     &midiOutGetErrorTextW};
    return system;
}

namespace {

MidiStatus failure(const WinMmApi& api, MMRESULT code) {
    wchar_t text[MAXERRORLENGTH] = {};
    if (api.getErrorText(code, text, MAXERRORLENGTH) != MMSYSERR_NOERROR || text[0] == L'\0')
        return MidiStatus::failed(std::nullopt);
    return MidiStatus::failed(Utf8(std::wstring_view(text, wcsnlen(text, MAXERRORLENGTH))));
}

} // namespace

struct WinMmSystem::Impl {
    struct Port {
        HMIDIOUT out = nullptr;
        DWORD_PTR serial = 0;
        bool lost = false;
    };
    const WinMmApi& api;
    std::map<Handle, Port> ports;
    Handle nextHandle = 1;

    // Asks the system for its devices once, beside the caller's start: the first such question
    // loads and starts the MIDI drivers (under wine 20 to 100 ms), which the window's creation then
    // need not wait for. Every call here waits for it first, so that the system is only ever asked
    // from one thread at a time.
    std::thread warmUp;

    explicit Impl(const WinMmApi& functions)
        : api(functions) {}

    ~Impl() { ready(); }

    void ready() {
        if (warmUp.joinable())
            warmUp.join();
    }

    MidiStatus failure(MMRESULT code) const { return ::failure(api, code); }

    Port* find(Handle handle) {
        const auto it = ports.find(handle);
        return it == ports.end() ? nullptr : &it->second;
    }

    // Unprepares and frees the messages the system has finished with. A header it still refuses to
    // unprepare is kept for the next time.
    void releaseFinished(const Port& port) const {
        std::vector<std::unique_ptr<Sent>> finished;
        {
            InFlight& shared = inFlight();
            const std::lock_guard lock(shared.mutex);
            SentByHeader& sent = shared.ports[port.serial];
            for (auto it = sent.begin(); it != sent.end();) {
                if (it->second->finished) {
                    finished.push_back(std::move(it->second));
                    it = sent.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& sent : finished) {
            if (api.unprepareHeader(port.out, &sent->header, sizeof sent->header) !=
                MMSYSERR_NOERROR) {
                InFlight& shared = inFlight();
                const std::lock_guard lock(shared.mutex);
                const MIDIHDR* header = &sent->header;
                shared.ports[port.serial].emplace(header, std::move(sent));
            }
        }
    }

    // Counts as finished each message whose header the system has marked done. midiOutReset marks
    // each one it gives back before it returns, while the driver may report MOM_DONE later from its
    // own thread, or never: the close unprepares it and runs its `done` before it returns.
    static void finishMarked(const Port& port) {
        InFlight& shared = inFlight();
        const std::lock_guard lock(shared.mutex);
        for (auto& [header, sent] : shared.ports[port.serial])
            if (systemFlags(sent->header) & MHDR_DONE)
                finish(*sent);
    }

    static bool anyInQueue(const Port& port) {
        InFlight& shared = inFlight();
        const std::lock_guard lock(shared.mutex);
        for (const auto& [header, sent] : shared.ports[port.serial])
            if (!sent->finished)
                return true;
        return false;
    }

    // Closes the port and forgets it with its messages. On refusal the port stays open, unless
    // force: then it is forgotten all the same.
    MidiStatus close(Handle handle, bool force) {
        Port* port = find(handle);
        if (port == nullptr)
            return failure(MMSYSERR_INVALHANDLE);
        // Only messages still queued need a reset, which also sends notes-off and controller
        // resets on all channels: not for a port that has finished its sends.
        if (anyInQueue(*port))
            (void)api.reset(port->out);
        finishMarked(*port);
        releaseFinished(*port);
        const MMRESULT result = api.close(port->out);
        if (result != MMSYSERR_NOERROR && !force)
            return failure(result);
        const bool stillHeld = result != MMSYSERR_NOERROR;
        if (stillHeld) {
            // What the system has given back since is freed; what it still holds is kept below.
            finishMarked(*port);
            releaseFinished(*port);
        }
        SentByHeader left; // freed after the lock, unless the system still holds them
        {
            InFlight& shared = inFlight();
            const std::lock_guard lock(shared.mutex);
            const auto it = shared.ports.find(port->serial);
            left = std::move(it->second);
            shared.ports.erase(it);
        }
        ports.erase(handle);
        if (stillHeld)
            keepForSystem(std::move(left));
        return MidiStatus::ok();
    }

    // The messages of a port forced shut (lost, or the service's end) whose close failed, which
    // the system has not given back: header not marked done, or not unprepared. The driver may
    // still read their bytes or write their headers (MIDIERR_STILLPLAYING), so they are never
    // freed: a deliberate leak for the process's life, at most what was queued on that port. Their
    // `done` goes now, as no report runs after the close.
    static void keepForSystem(SentByHeader held) {
        for (auto& [header, sent] : held) {
            sent->done = nullptr;
            static_cast<void>(sent.release());
        }
    }
};

WinMmSystem::WinMmSystem()
    : WinMmSystem(WinMmApi::System()) {
    try {
        impl_->warmUp = std::thread([] { (void)midiOutGetNumDevs(); });
    } catch (const std::system_error&) {
        // No thread to spare: the first call loads the drivers itself.
    }
}

WinMmSystem::WinMmSystem(const WinMmApi& api)
    : impl_(std::make_unique<Impl>(api)) {}

WinMmSystem::~WinMmSystem() {
    impl_->ready();
    while (!impl_->ports.empty())
        (void)impl_->close(impl_->ports.begin()->first, true);
}

MidiStatus WinMmSystem::Failure(std::uint32_t code) {
    return failure(WinMmApi::System(), code);
}

int WinMmSystem::deviceCount() {
    impl_->ready();
    return static_cast<int>(impl_->api.getNumDevs());
}

MidiStatus WinMmSystem::describe(int device, std::string& name) {
    impl_->ready();
    MIDIOUTCAPSW caps{};
    if (const MMRESULT result = impl_->api.getDevCaps(deviceId(device), &caps, sizeof caps);
        result != MMSYSERR_NOERROR)
        return impl_->failure(result);
    name = Utf8(std::wstring_view(caps.szPname, wcsnlen(caps.szPname, MAXPNAMELEN)));
    return MidiStatus::ok();
}

MidiStatus WinMmSystem::open(int device, Handle& handle) {
    impl_->ready();
    InFlight& shared = inFlight();
    DWORD_PTR serial = 0;
    {
        const std::lock_guard lock(shared.mutex);
        serial = shared.nextSerial++;
        shared.ports[serial];
    }
    HMIDIOUT out = nullptr;
    const MMRESULT result =
        impl_->api.open(&out, deviceId(device), reinterpret_cast<DWORD_PTR>(&onPortMessage), serial,
                        CALLBACK_FUNCTION);
    if (result != MMSYSERR_NOERROR) {
        const std::lock_guard lock(shared.mutex);
        shared.ports.erase(serial);
        return impl_->failure(result);
    }
    handle = impl_->nextHandle++;
    impl_->ports.emplace(handle, Impl::Port{out, serial, false});
    return MidiStatus::ok();
}

MidiStatus WinMmSystem::close(Handle handle) {
    impl_->ready();
    const Impl::Port* port = impl_->find(handle);
    // A port whose device went away closes without the system's say.
    return impl_->close(handle, port != nullptr && port->lost);
}

bool WinMmSystem::isLost(Handle handle) {
    impl_->ready();
    const Impl::Port* port = impl_->find(handle);
    return port != nullptr && port->lost;
}

MidiStatus WinMmSystem::sendLong(Handle handle, std::span<const std::uint8_t> bytes, Done done) {
    impl_->ready();
    Impl::Port* port = impl_->find(handle);
    if (port == nullptr) {
        // The system's own answer for a send on no port: it refuses the header of a handle that
        // names no port (MMSYSERR_INVALHANDLE), before it touches the bytes.
        MIDIHDR header{};
        header.lpData = reinterpret_cast<LPSTR>(const_cast<std::uint8_t*>(bytes.data()));
        header.dwBufferLength = static_cast<DWORD>(bytes.size());
        header.dwBytesRecorded = header.dwBufferLength;
        const MMRESULT result = impl_->api.prepareHeader(nullptr, &header, sizeof header);
        // A system that took it would still have no port to queue it on.
        return impl_->failure(result == MMSYSERR_NOERROR ? MMSYSERR_INVALHANDLE : result);
    }
    impl_->releaseFinished(*port);

    auto message = std::make_unique<Sent>();
    message->bytes.assign(bytes.begin(), bytes.end());
    message->done = std::move(done);
    MIDIHDR& header = message->header;
    header.lpData = reinterpret_cast<LPSTR>(message->bytes.data());
    header.dwBufferLength = static_cast<DWORD>(message->bytes.size());
    header.dwBytesRecorded = header.dwBufferLength;

    if (const MMRESULT result = impl_->api.prepareHeader(port->out, &header, sizeof header);
        result != MMSYSERR_NOERROR)
        return impl_->failure(result);
    // In place before the send: the system may report it done before midiOutLongMsg returns.
    InFlight& shared = inFlight();
    {
        const std::lock_guard lock(shared.mutex);
        shared.ports[port->serial].emplace(&header, std::move(message));
    }
    const MMRESULT result = impl_->api.longMsg(port->out, &header, sizeof header);
    if (result == MMSYSERR_NOERROR)
        return MidiStatus::ok();

    std::unique_ptr<Sent> refused;
    {
        const std::lock_guard lock(shared.mutex);
        auto& sent = shared.ports[port->serial];
        const auto it = sent.find(&header);
        refused = std::move(it->second);
        sent.erase(it);
    }
    (void)impl_->api.unprepareHeader(port->out, &refused->header, sizeof refused->header);
    // The device went away under the port (unplugged).
    if (result == MMSYSERR_NODRIVER || result == MIDIERR_NODEVICE)
        port->lost = true;
    return impl_->failure(result);
}

MidiStatus WinMmSystem::connectionCount(Handle handle, int&) {
    if (impl_->find(handle) == nullptr)
        return impl_->failure(MMSYSERR_INVALHANDLE);
    return MidiStatus::failed(ConnectionsUnknownText);
}
