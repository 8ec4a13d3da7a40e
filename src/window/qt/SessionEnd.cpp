/*
 * Carries termination signals out of the handler into the event loop: the handler writes a byte to
 * a socket pair, and a notifier at the other end reads it and calls onEnd_. The descriptors are
 * shared by the whole file, so only one instance may exist at a time.
 */
#include "window/qt/SessionEnd.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    (void)!::write(signalPipe[1], &byte, 1); // async-signal-safe
}

} // namespace

SessionEnd::SessionEnd(std::function<void()> onEnd)
    : onEnd_(std::move(onEnd)) {
    // On failure no handler is installed and the signals keep their previous action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        (void)!::read(signalPipe[0], &byte, 1);
        onEnd_();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sig, &action, nullptr);
}

SessionEnd::~SessionEnd() {
    // Default actions return first, so that no later signal writes to a closed descriptor.
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        std::signal(sig, SIG_DFL);
    delete notifier_;
    for (int& fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}
