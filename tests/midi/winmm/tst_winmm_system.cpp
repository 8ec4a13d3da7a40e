// The port component over WinMmSystem over a scripted WinMM driver: what Windows' drivers do and
// wine's never does (its driver finishes every message before midiOutLongMsg returns): report a
// buffer done later, from a thread of their own; hold queued buffers when the port closes; give
// them back at a reset and report that late or never; refuse to close; lose their device and keep
// the buffers it held.
#include "config/ConfigMessage.h"
#include "midi/EmidioutputError.h"
#include "midi/MidiOutput.h"
#include "midi/winmm/WinMmApi.h"
#include "midi/winmm/WinMmSystem.h"
#include "support/PostQueue.h"
#include "support/UnitTest.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <functional>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The blocks of memory freed while a watch is on, by address: whether the service freed a buffer
// the driver still holds, or one it gave back. One watch at a time. The notes live in fixed
// storage, since freeing must not allocate.
class FreeWatch {
public:
    FreeWatch() {
        const Lock lock;
        count_ = 0;
        overflowed_ = false;
        on_ = true;
    }
    ~FreeWatch() {
        const Lock lock;
        on_ = false;
    }
    FreeWatch(const FreeWatch&) = delete;
    FreeWatch& operator=(const FreeWatch&) = delete;

    // Whether any of the length bytes at `at` was freed since the watch began.
    bool freed(std::uintptr_t at, std::size_t length) const {
        bool found = false;
        bool overflowed = false;
        {
            const Lock lock;
            overflowed = overflowed_;
            for (std::size_t i = 0; i < count_ && !found; ++i)
                found = blocks_[i].at < at + length && at < blocks_[i].at + blocks_[i].length;
        }
        REQUIRE_FALSE(overflowed); // blocks went unnoted
        return found;
    }

    // Notes a block as it is freed, on any thread.
    static void note(const void* at, std::size_t length) noexcept {
        if (at == nullptr)
            return;
        const Lock lock;
        if (!on_)
            return;
        if (count_ == blocks_.size()) {
            overflowed_ = true;
            return;
        }
        blocks_[count_++] = {reinterpret_cast<std::uintptr_t>(at), length};
    }

private:
    struct Block {
        std::uintptr_t at;
        std::size_t length;
    };
    struct Lock {
        Lock() noexcept {
            while (busy_.test_and_set(std::memory_order_acquire))
                std::this_thread::yield();
        }
        ~Lock() { busy_.clear(std::memory_order_release); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
    };
    static inline std::atomic_flag busy_;
    static inline bool on_ = false;
    static inline bool overflowed_ = false;
    static inline std::size_t count_ = 0;
    static inline std::array<Block, 16384> blocks_{};
};

} // namespace

// The library's operator delete frees with free() what its operator new took with malloc(); these
// do the same and note each block for FreeWatch, with its length as malloc() gave it.
void operator delete(void* at) noexcept {
    FreeWatch::note(at, at == nullptr ? 0 : _msize(at));
    std::free(at);
}
void operator delete(void* at, std::size_t) noexcept {
    ::operator delete(at);
}
void operator delete[](void* at) noexcept {
    ::operator delete(at);
}
void operator delete[](void* at, std::size_t) noexcept {
    ::operator delete(at);
}

namespace {

// A WinMM driver with one output device, whose finished buffers wait until the test lets them go.
// WinMM's plain functions reach the one driver alive.
class ScriptedDriver {
public:
    ScriptedDriver() { current = this; }
    ~ScriptedDriver() { current = nullptr; }
    ScriptedDriver(const ScriptedDriver&) = delete;
    ScriptedDriver& operator=(const ScriptedDriver&) = delete;

    // How midiOutReset gives back the buffers still queued: it marks each header MHDR_DONE before
    // it returns, and reports MOM_DONE for each then, or later from the driver's own thread.
    enum class ResetReports {
        AtOnce,         // inside the reset
        Later,          // when the test calls reportGivenBack()
        WhenUnprepared, // as the header is unprepared, from the driver's thread
        Never,
    };

    MMRESULT refusePrepare = MMSYSERR_NOERROR;
    MMRESULT refuseSend = MMSYSERR_NOERROR;
    MMRESULT refuseClose = MMSYSERR_NOERROR;
    MMRESULT refuseReset = MMSYSERR_NOERROR; // the reset gives nothing back
    MMRESULT refuseUnprepare = MMSYSERR_NOERROR;
    ResetReports resetReports = ResetReports::AtOnce;
    MMRESULT noPortAnswer = MMSYSERR_INVALHANDLE; // to a header prepared on no handle
    int noPortHeaders = 0;                        // headers asked to prepare on no handle

    // A long message as midiOutLongMsg took it: where its header and bytes were.
    struct Queued {
        std::uintptr_t headerAt;
        std::uintptr_t bytesAt;
        std::size_t length;
    };

    std::vector<std::vector<std::uint8_t>> delivered;
    std::vector<Queued> queued;        // every message taken, in order
    std::set<const MIDIHDR*> prepared; // headers prepared and not unprepared
    int resets = 0;
    int closes = 0;
    std::size_t preparedAtClose = 0; // headers still prepared when the port closed

    bool isOpen() const { return open_; }

    // Reports the first count queued buffers done from a thread of the driver's own, as Windows'
    // drivers do; returns that thread's id once the reports are made.
    DWORD finishFromDriverThread(std::size_t count = SIZE_MAX) {
        DWORD id = 0;
        std::thread driver([this, &id, count] {
            id = GetCurrentThreadId();
            finishQueued(count);
        });
        driver.join();
        return id;
    }

    // A report of the last buffer done that comes after the port has closed.
    void reportLate() { report(MOM_DONE, reinterpret_cast<DWORD_PTR>(lastSent_)); }

    // The reports of the buffers the reset gave back and has not reported yet, from the driver's
    // own thread.
    void reportGivenBack() {
        std::thread driver([this] {
            for (const MIDIHDR* header : std::exchange(unreported_, {}))
                report(MOM_DONE, reinterpret_cast<DWORD_PTR>(header));
        });
        driver.join();
    }

    // The bytes of the buffers the driver still holds (queued, not given back), read now.
    std::vector<std::vector<std::uint8_t>> heldBytes() const {
        std::vector<std::vector<std::uint8_t>> bytes;
        for (const MIDIHDR* header : queue_) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(header->lpData);
            bytes.emplace_back(data, data + header->dwBufferLength);
        }
        return bytes;
    }

    static const WinMmApi api;

private:
    static HMIDIOUT handle() { return reinterpret_cast<HMIDIOUT>(std::uintptr_t{0x5C}); }

    void report(UINT message, DWORD_PTR param) const {
        using Callback = void(CALLBACK*)(HMIDIOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);
        reinterpret_cast<Callback>(callback_)(handle(), message, instance_, param, 0);
    }

    void finishQueued(std::size_t count = SIZE_MAX) {
        for (; count > 0 && !queue_.empty(); --count) {
            MIDIHDR* header = queue_.front();
            queue_.pop_front();
            header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
            report(MOM_DONE, reinterpret_cast<DWORD_PTR>(header));
        }
    }

    static UINT WINAPI getNumDevs() { return 1; }

    static MMRESULT WINAPI getDevCaps(UINT_PTR device, LPMIDIOUTCAPSW caps, UINT) {
        if (device != 0)
            return MMSYSERR_BADDEVICEID;
        *caps = MIDIOUTCAPSW{};
        wcscpy(caps->szPname, L"Scripted device");
        return MMSYSERR_NOERROR;
    }

    static MMRESULT WINAPI openPort(LPHMIDIOUT out, UINT device, DWORD_PTR callback,
                                    DWORD_PTR instance, DWORD flags) {
        ScriptedDriver& d = *current;
        if (device != 0)
            return MMSYSERR_BADDEVICEID;
        if (d.open_)
            return MMSYSERR_ALLOCATED;
        REQUIRE(flags == CALLBACK_FUNCTION);
        d.callback_ = callback;
        d.instance_ = instance;
        d.open_ = true;
        *out = handle();
        d.report(MOM_OPEN, 0);
        return MMSYSERR_NOERROR;
    }

    static MMRESULT WINAPI closePort(HMIDIOUT out) {
        ScriptedDriver& d = *current;
        if (out != handle() || !d.open_)
            return MMSYSERR_INVALHANDLE;
        if (!d.queue_.empty())
            return MIDIERR_STILLPLAYING;
        if (d.refuseClose != MMSYSERR_NOERROR)
            return d.refuseClose;
        ++d.closes;
        d.preparedAtClose += d.prepared.size();
        d.report(MOM_CLOSE, 0);
        d.open_ = false;
        return MMSYSERR_NOERROR;
    }

    // Gives back every queued buffer before it returns; the reports come as resetReports says.
    static MMRESULT WINAPI reset(HMIDIOUT out) {
        ScriptedDriver& d = *current;
        if (out != handle() || !d.open_)
            return MMSYSERR_INVALHANDLE;
        ++d.resets;
        if (d.refuseReset != MMSYSERR_NOERROR)
            return d.refuseReset;
        if (d.resetReports == ResetReports::AtOnce) {
            d.finishQueued();
            return MMSYSERR_NOERROR;
        }
        for (MIDIHDR* header : std::exchange(d.queue_, {})) {
            header->dwFlags = (header->dwFlags & ~MHDR_INQUEUE) | MHDR_DONE;
            if (d.resetReports != ResetReports::Never)
                d.unreported_.push_back(header);
        }
        return MMSYSERR_NOERROR;
    }

    static MMRESULT WINAPI prepareHeader(HMIDIOUT out, LPMIDIHDR header, UINT size) {
        ScriptedDriver& d = *current;
        if (out == nullptr) {
            ++d.noPortHeaders;
            return d.noPortAnswer;
        }
        if (out != handle() || !d.open_)
            return MMSYSERR_INVALHANDLE;
        REQUIRE(size == sizeof(MIDIHDR));
        if (d.refusePrepare != MMSYSERR_NOERROR)
            return d.refusePrepare;
        header->dwFlags |= MHDR_PREPARED;
        d.prepared.insert(header);
        return MMSYSERR_NOERROR;
    }

    static MMRESULT WINAPI unprepareHeader(HMIDIOUT out, LPMIDIHDR header, UINT) {
        ScriptedDriver& d = *current;
        if (out != handle() || !d.open_)
            return MMSYSERR_INVALHANDLE;
        if (header->dwFlags & MHDR_INQUEUE)
            return MIDIERR_STILLPLAYING;
        if (d.refuseUnprepare != MMSYSERR_NOERROR)
            return d.refuseUnprepare;
        if (d.resetReports == ResetReports::WhenUnprepared) {
            const auto late = std::find(d.unreported_.begin(), d.unreported_.end(), header);
            if (late != d.unreported_.end()) {
                d.unreported_.erase(late);
                std::thread([&d, header] {
                    d.report(MOM_DONE, reinterpret_cast<DWORD_PTR>(header));
                }).join();
            }
        }
        header->dwFlags &= ~MHDR_PREPARED;
        d.prepared.erase(header);
        return MMSYSERR_NOERROR;
    }

    static MMRESULT WINAPI longMsg(HMIDIOUT out, LPMIDIHDR header, UINT) {
        ScriptedDriver& d = *current;
        if (out != handle() || !d.open_)
            return MMSYSERR_INVALHANDLE;
        if (d.refuseSend != MMSYSERR_NOERROR)
            return d.refuseSend;
        if (!(header->dwFlags & MHDR_PREPARED))
            return MIDIERR_UNPREPARED;
        header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_INQUEUE;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(header->lpData);
        d.delivered.emplace_back(bytes, bytes + header->dwBufferLength);
        d.queue_.push_back(header);
        d.queued.push_back({reinterpret_cast<std::uintptr_t>(header),
                            reinterpret_cast<std::uintptr_t>(header->lpData),
                            header->dwBufferLength});
        d.lastSent_ = header;
        return MMSYSERR_NOERROR;
    }

    static ScriptedDriver* current;
    bool open_ = false;
    DWORD_PTR callback_ = 0;
    DWORD_PTR instance_ = 0;
    std::deque<MIDIHDR*> queue_;       // sent, not yet given back
    std::vector<MIDIHDR*> unreported_; // given back by the reset, not yet reported done
    const MIDIHDR* lastSent_ = nullptr;
};

ScriptedDriver* ScriptedDriver::current = nullptr;

// The error texts are the system's own.
const WinMmApi ScriptedDriver::api{
    &ScriptedDriver::getNumDevs,      &ScriptedDriver::getDevCaps, &ScriptedDriver::openPort,
    &ScriptedDriver::closePort,       &ScriptedDriver::reset,      &ScriptedDriver::prepareHeader,
    &ScriptedDriver::unprepareHeader, &ScriptedDriver::longMsg,    &midiOutGetErrorTextW};

// The window's thread as the component sees it: posted tasks wait until the owner runs them. It
// notes the threads that posted.
class OwnerQueue {
public:
    PostToOwner poster() {
        return [this, post = queue_.poster()](std::function<void()> task) {
            {
                const std::lock_guard lock(mutex_);
                postedFrom_.push_back(GetCurrentThreadId());
            }
            post(std::move(task));
        };
    }

    int runPending() { return queue_.drain(); }

    std::vector<DWORD> postedFrom() {
        const std::lock_guard lock(mutex_);
        return postedFrom_;
    }

private:
    PostQueue queue_;
    std::mutex mutex_;
    std::vector<DWORD> postedFrom_;
};

std::string systemText(MMRESULT code) {
    const MidiStatus status = WinMmSystem::Failure(code);
    REQUIRE(status.text().has_value());
    return *status.text();
}

std::string raisedText(const std::function<void()>& action) {
    try {
        action();
    } catch (const EmidioutputError& e) {
        return e.what();
    }
    return "(nothing raised)";
}

// A component on the scripted driver's device, open.
struct OpenPort {
    ScriptedDriver driver;
    WinMmSystem system{ScriptedDriver::api};
    OwnerQueue owner;
    TMidiOutput output{system, owner.poster()};
    std::vector<DWORD> releasedOn;
    const ConfigMessage message = BuildConfigMessage(TDeviceSettings{});

    OpenPort() {
        output.Onmidioutput = [this] {
            releasedOn.push_back(GetCurrentThreadId());
        };
        output.SetDeviceID(0);
        REQUIRE(output.ProductName() == "Scripted device");
        REQUIRE(output.Open());
    }

    void send() { output.SendLong(message.data(), static_cast<std::uint16_t>(message.size())); }
    std::vector<std::uint8_t> sent() const { return {message.begin(), message.end()}; }
};

} // namespace

TEST_CASE("a buffer the driver finishes later, from its own thread, is released on the owner's") {
    OpenPort port;
    const DWORD ownerThread = GetCurrentThreadId();
    port.send();
    CHECK(port.driver.delivered == std::vector<std::vector<std::uint8_t>>{port.sent()});
    CHECK(port.owner.runPending() == 0); // the driver has not finished with it
    CHECK(port.output.PendingBuffers() == 1);

    const DWORD driverThread = port.driver.finishFromDriverThread();
    CHECK(port.owner.postedFrom() == std::vector<DWORD>{driverThread});
    CHECK(port.output.PendingBuffers() == 1); // not released on the driver's thread
    CHECK(port.owner.runPending() == 1);
    CHECK(port.output.PendingBuffers() == 0);
    CHECK(port.releasedOn == std::vector<DWORD>{ownerThread});

    // The finished header is given back to the driver at the next send, not in its report.
    CHECK(port.driver.prepared.size() == 1);
    port.send();
    CHECK(port.driver.prepared.size() == 1);
    CHECK(port.driver.delivered.size() == 2);
    port.driver.finishFromDriverThread();
    CHECK(port.owner.runPending() == 1);

    // Nothing queued at the close: no reset (it would send notes-off and controller resets on
    // every channel), and every header given back before the port closes.
    CHECK(port.output.Close());
    CHECK(port.driver.resets == 0);
    CHECK(port.driver.closes == 1);
    CHECK(port.driver.preparedAtClose == 0);
    CHECK(port.driver.prepared.empty());
}

// However the driver reports what its reset gave back, the close releases it, once, before it
// returns; nothing is released after the close.
TEST_CASE("closing with messages still queued: the driver gives them back first, and no release "
          "comes after the close") {
    using Reports = ScriptedDriver::ResetReports;
    struct Case {
        const char* name;
        Reports reports;
    };
    const Case cases[] = {
        {"reported inside the reset", Reports::AtOnce},
        {"reported after the close, from the driver's thread", Reports::Later},
        {"reported from the driver's thread while the header is unprepared",
         Reports::WhenUnprepared},
        {"never reported", Reports::Never},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        OpenPort port;
        const DWORD ownerThread = GetCurrentThreadId();
        port.driver.resetReports = c.reports;
        port.send();
        port.send();
        CHECK(port.owner.runPending() == 0);
        CHECK(port.output.Close());
        CHECK(port.driver.resets == 1);
        CHECK(port.driver.closes == 1);
        CHECK(port.driver.preparedAtClose == 0);
        CHECK(port.driver.prepared.empty());
        // The reset marked both done: released by the close, once each.
        CHECK(port.owner.runPending() == 2);
        CHECK(port.output.PendingBuffers() == 0);

        port.driver.reportGivenBack();
        port.driver.reportLate();
        CHECK(port.owner.runPending() == 0);
        CHECK(port.releasedOn == std::vector<DWORD>{ownerThread, ownerThread});
    }
}

TEST_CASE("the service closes what is still open when it goes; later reports find nothing") {
    ScriptedDriver driver;
    int done = 0;
    {
        WinMmSystem system{ScriptedDriver::api};
        MidiSystem::Handle handle = 0;
        REQUIRE(system.open(0, handle).isOk());
        const std::uint8_t bytes[] = {0xF0, 0x01, 0xF7};
        REQUIRE(system.sendLong(handle, bytes, [&] { ++done; }).isOk());
    }
    CHECK_FALSE(driver.isOpen());
    CHECK(driver.resets == 1);
    CHECK(driver.preparedAtClose == 0);
    CHECK(done == 1); // given back by the reset, before the close
    driver.reportLate();
    CHECK(done == 1);
}

TEST_CASE("the driver refuses to close: its text is shown and the port stays open and in use") {
    OpenPort port;
    port.driver.refuseClose = MMSYSERR_ERROR;
    CHECK(raisedText([&] { port.output.Close(); }) == systemText(MMSYSERR_ERROR));
    CHECK(port.output.IsOpen());
    CHECK(port.driver.isOpen());
    port.send();
    CHECK(port.driver.delivered.size() == 1);
    port.driver.finishFromDriverThread();
    CHECK(port.owner.runPending() == 1);

    port.driver.refuseClose = MMSYSERR_NOERROR;
    CHECK(port.output.Close());
    CHECK_FALSE(port.driver.isOpen());
}

TEST_CASE("a refused send: the system's text, nothing held, and a port whose device went away") {
    struct Case {
        const char* name;
        MMRESULT prepare, send;
        bool lost; // the port counts as lost: it closes whatever the driver says
    };
    const Case cases[] = {
        {"no memory to prepare the header", MMSYSERR_NOMEM, MMSYSERR_NOERROR, false},
        {"driver busy", MMSYSERR_NOERROR, MIDIERR_NOTREADY, false},
        {"device unplugged", MMSYSERR_NOERROR, MIDIERR_NODEVICE, true},
        {"driver gone", MMSYSERR_NOERROR, MMSYSERR_NODRIVER, true},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        OpenPort port;
        port.driver.refusePrepare = c.prepare;
        port.driver.refuseSend = c.send;
        const MMRESULT code = c.prepare != MMSYSERR_NOERROR ? c.prepare : c.send;
        CHECK(raisedText([&] { port.send(); }) == systemText(code));
        CHECK(port.output.PendingBuffers() == 0);
        CHECK(port.driver.prepared.empty());
        CHECK(port.driver.delivered.empty());
        CHECK(port.owner.runPending() == 0);
        CHECK(port.output.PortLost() == c.lost);

        // A driver whose device went away refuses the close too.
        port.driver.refuseClose = MMSYSERR_NODRIVER;
        if (c.lost) {
            CHECK(port.output.Close());
            CHECK_FALSE(port.output.IsOpen());
        } else {
            CHECK(raisedText([&] { port.output.Close(); }) == systemText(MMSYSERR_NODRIVER));
            CHECK(port.output.IsOpen());
        }
    }
}

TEST_CASE("a send with no port open: the system is asked, and its answer is shown") {
    struct Case {
        const char* name;
        bool opened; // opened and closed before, or never opened
        MMRESULT answer;
    };
    const Case cases[] = {
        {"never opened", false, MMSYSERR_INVALHANDLE},
        {"closed", true, MMSYSERR_INVALHANDLE},
        {"another answer", false, MMSYSERR_NODRIVER},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        ScriptedDriver driver;
        WinMmSystem system{ScriptedDriver::api};
        OwnerQueue owner;
        TMidiOutput output{system, owner.poster()};
        output.SetDeviceID(0);
        if (c.opened) {
            REQUIRE(output.Open());
            REQUIRE(output.Close());
        }
        driver.noPortAnswer = c.answer;
        const ConfigMessage message = BuildConfigMessage(TDeviceSettings{});
        CHECK(raisedText([&] {
                  output.SendLong(message.data(), static_cast<std::uint16_t>(message.size()));
              }) == systemText(c.answer));
        CHECK(driver.noPortHeaders == 1);
        CHECK(driver.delivered.empty());
        CHECK(output.PendingBuffers() == 0);
        CHECK(owner.runPending() == 0);
    }
}

TEST_CASE("a port forced shut while the driver still holds a buffer: what it holds stays allocated "
          "and unchanged, what it gave back is freed, and no release comes after") {
    struct Case {
        const char* name;
        bool lost;             // forced as a lost port; otherwise by the service's end
        bool unprepareRefused; // the driver will not unprepare the buffer it gave back
    };
    const Case cases[] = {
        {"the device went away under the port", true, false},
        {"the service goes with the port open", false, false},
        {"the device went away; the header given back cannot be unprepared", true, true},
        {"the service goes; the header given back cannot be unprepared", false, true},
    };
    const std::vector<std::uint8_t> first{0xF0, 0x01, 0xF7};
    const std::vector<std::uint8_t> second{0xF0, 0x02, 0xF7};
    for (const Case& c : cases) {
        INFO(c.name);
        ScriptedDriver driver;
        auto system = std::make_unique<WinMmSystem>(ScriptedDriver::api);
        MidiSystem::Handle handle = 0;
        REQUIRE(system->open(0, handle).isOk());
        std::vector<int> done{0, 0};
        REQUIRE(system->sendLong(handle, first, [&done] { ++done[0]; }).isOk());
        REQUIRE(system->sendLong(handle, second, [&done] { ++done[1]; }).isOk());
        driver.finishFromDriverThread(1); // the first given back, the second still queued
        CHECK(done == std::vector<int>{1, 0});
        // A device gone gives nothing back at a reset, and the port's close fails as still
        // playing.
        driver.refuseReset = MMSYSERR_NODRIVER;
        if (c.unprepareRefused)
            driver.refuseUnprepare = MMSYSERR_NODRIVER;
        {
            const FreeWatch watch;
            if (c.lost) {
                driver.refuseSend = MIDIERR_NODEVICE;
                CHECK_FALSE(system->sendLong(handle, first, [] {}).isOk());
                REQUIRE(system->isLost(handle));
                CHECK(system->close(handle).isOk());
            } else {
                system.reset();
            }
            CHECK(driver.isOpen());
            REQUIRE(driver.queued.size() == 2);
            const ScriptedDriver::Queued& given = driver.queued[0];
            const ScriptedDriver::Queued& held = driver.queued[1];
            const bool heldFreed = watch.freed(held.headerAt, sizeof(MIDIHDR)) ||
                                   watch.freed(held.bytesAt, held.length);
            CHECK_FALSE(heldFreed);
            if (!heldFreed)
                CHECK(driver.heldBytes() == std::vector<std::vector<std::uint8_t>>{second});
            CHECK(watch.freed(given.headerAt, sizeof(MIDIHDR)) == !c.unprepareRefused);
            CHECK(watch.freed(given.bytesAt, given.length) == !c.unprepareRefused);
        }
        driver.reportLate(); // the held buffer reported done at last, after the close
        CHECK(done == std::vector<int>{1, 0});
    }
}
