// Test helper for a running X server: what a window manager and a screenshot tool would do.
//   xhelper close WINDOW        send the window manager's close request (WM_DELETE_WINDOW)
//   xhelper grab WINDOW FILE    save the window's pixels (WINDOW 0: the whole screen) as PNG
//   xhelper launch-map NAME PROGRAM...
//                               start PROGRAM, wait until a window called NAME is mapped, print
//                               the milliseconds that took, the program's peak resident memory and
//                               its shared memory then (kB), and end the program with SIGTERM
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

int closeRequest(Window window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status ok = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return ok ? 0 : 1;
}

// A field of /proc/PID/status in kB, -1 when missing.
long statusKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    return -1;
}

int launchMap(const char* name, char** program) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    // Top-level windows are children of the root: their mapping is reported to the root.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(program[0], program);
        _exit(127);
    }
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify)
            continue;
        char* title = nullptr;
        if (XFetchName(display, event.xmap.window, &title) && title) {
            const bool match = std::strcmp(title, name) == 0;
            XFree(title);
            if (match)
                break;
        }
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Peak resident memory, and the part of it that is shared memory (the JACK server's graph).
    std::printf("%.1f %ld %ld\n", ms, statusKb(pid, "VmHWM"), statusKb(pid, "RssShmem"));
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 3 && std::strcmp(argv[1], "close") == 0)
        return closeRequest(static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
    if (argc == 4 && std::strcmp(argv[1], "grab") == 0) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        QGuiApplication app(argc, argv);
        const QPixmap pixels =
            QGuiApplication::primaryScreen()->grabWindow(std::strtoul(argv[2], nullptr, 0));
        return pixels.save(QString::fromLocal8Bit(argv[3]), "PNG") ? 0 : 1;
    }
    if (argc >= 4 && std::strcmp(argv[1], "launch-map") == 0)
        return launchMap(argv[2], argv + 3);
    std::fprintf(stderr,
                 "usage: xhelper close WINDOW | grab WINDOW FILE | launch-map NAME PROGRAM...\n");
    return 2;
}
