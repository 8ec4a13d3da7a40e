/*
 * Asks the ALSA sequencer two questions, each through a short-lived client opened without blocking
 * and closed before the answer returns. One is whether a client can be opened at all. The other
 * walks clients, then their ports, then a port's subscribers, to count what listens to a port of
 * this process. Nothing is kept between calls.
 */
#include "midi/rtmidi/AlsaSequencer.h"

#include <alsa/asoundlib.h>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

void silentAlsa(const char*, int, const char*, int, const char*, ...) {}

// The kernel records the thread that opened a sequencer client, not its process.
bool threadOfThisProcess(pid_t tid) {
    std::error_code error;
    // The main thread's id equals the process id; other live threads have an entry under
    // /proc/self/task. A failed lookup counts as no, since the error_code overload does not throw.
    return tid > 0 && (tid == ::getpid() ||
                       std::filesystem::exists("/proc/self/task/" + std::to_string(tid), error));
}

} // namespace

void AlsaSequencer::Silence() {
    snd_lib_error_set_handler(silentAlsa);
}

bool AlsaSequencer::Opens() {
    // The node that has the kernel load the sequencer counts too.
    if (::access("/dev/snd/seq", F_OK) != 0 && ::access("/dev/aloadSEQ", F_OK) != 0)
        return false;
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) != 0)
        return false;
    snd_seq_close(seq);
    return true;
}

MidiStatus AlsaSequencer::ConnectionCount(const std::function<bool(const std::string&)>& ours,
                                          int& count) {
    count = 0;
    snd_seq_t* opened = nullptr;
    if (snd_seq_open(&opened, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) != 0)
        return MidiStatus::failed(std::nullopt);
    const std::unique_ptr<snd_seq_t, decltype(&snd_seq_close)> seq(opened, &snd_seq_close);
    snd_seq_client_info_t* clientInfo = nullptr;
    snd_seq_port_info_t* portInfo = nullptr;
    snd_seq_query_subscribe_t* subscribers = nullptr;
    // These three live on this function's stack until it returns, so they are allocated once,
    // outside the loops.
    snd_seq_client_info_alloca(&clientInfo);
    snd_seq_port_info_alloca(&portInfo);
    snd_seq_query_subscribe_alloca(&subscribers);
    // The query moves to the next higher number, so -1 makes client 0 the first candidate; ports
    // start over likewise for each client.
    snd_seq_client_info_set_client(clientInfo, -1);
    while (snd_seq_query_next_client(seq.get(), clientInfo) >= 0) {
        if (!threadOfThisProcess(snd_seq_client_info_get_pid(clientInfo)))
            continue;
        snd_seq_port_info_set_client(portInfo, snd_seq_client_info_get_client(clientInfo));
        snd_seq_port_info_set_port(portInfo, -1);
        while (snd_seq_query_next_port(seq.get(), portInfo) >= 0) {
            if (!ours(snd_seq_port_info_get_name(portInfo)))
                continue;
            snd_seq_query_subscribe_set_root(subscribers, snd_seq_port_info_get_addr(portInfo));
            // READ subscribers are those that receive what the port sends.
            snd_seq_query_subscribe_set_type(subscribers, SND_SEQ_QUERY_SUBS_READ);
            snd_seq_query_subscribe_set_index(subscribers, 0);
            while (snd_seq_query_port_subscribers(seq.get(), subscribers) >= 0) {
                ++count;
                // With two subscribers, indexes 0 and 1 succeed and 2 ends the loop, leaving count
                // at 2.
                snd_seq_query_subscribe_set_index(
                    subscribers, snd_seq_query_subscribe_get_index(subscribers) + 1);
            }
            // The first accepted port settles it, even with a count of 0.
            return MidiStatus::ok();
        }
    }
    return MidiStatus::failed("The open MIDI port is not in the ALSA sequencer's list");
}
