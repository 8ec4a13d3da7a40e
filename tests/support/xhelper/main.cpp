// Test helper for a running X server: what a window manager and a screenshot tool would do.
//   xhelper close WINDOW        send the window manager's close request (WM_DELETE_WINDOW)
//   xhelper grab WINDOW FILE    save the window's pixels (WINDOW 0: the whole screen) as PNG
//   xhelper launch-map NAME PROGRAM...
//                               start PROGRAM, wait until a window called NAME is mapped, print
//                               the milliseconds that took, the program's peak resident memory and
//                               its shared memory then (kB), and end the program with SIGTERM
//   xhelper popups              print "WINDOW X Y W H" for each open pop-up window (mapped, not
//                               managed by a window manager, not a tool tip), topmost last
//   xhelper windows             print "WINDOW STATE X Y W H pid PID "NAME"" for each top-level
//                               window, mapped or not (STATE: unmapped, unviewable, viewable;
//                               PID: its _NET_WM_PID, 0 when it has none), bottom first
//   xhelper press-watch WINDOW X Y W H BUTTON LIMIT
//                               note the text drawn in the area X Y W H of WINDOW (its dark
//                               pixels) once it has stayed the same for a second, move the pointer
//                               to the area's centre, click BUTTON there and move the pointer back,
//                               and print the milliseconds from just before the press to just after
//                               the first look that saw another text, and to just after the first
//                               look that saw the noted text again (-1: not within LIMIT ms). A
//                               button drawn hovered or pressed keeps its text: only a new caption
//                               counts.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Milliseconds since it was made.
class Stopwatch {
public:
    double operator()() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
            .count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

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
    const Stopwatch since;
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
    const double ms = since();
    // Peak resident memory, and the part of it that is shared memory (the JACK server's graph).
    std::printf("%.1f %ld %ld\n", ms, statusKb(pid, "VmHWM"), statusKb(pid, "RssShmem"));
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(display);
    return 0;
}

int popups() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom toolTip = XInternAtom(display, "_NET_WM_WINDOW_TYPE_TOOLTIP", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable ||
            !a.override_redirect || a.width <= 1 || a.height <= 1)
            continue;
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        bool isToolTip = false;
        if (XGetWindowProperty(display, children[i], type, 0, 1, False, XA_ATOM, &actual, &format,
                               &items, &after, &data) == Success &&
            data) {
            isToolTip = items == 1 && *reinterpret_cast<Atom*>(data) == toolTip;
            XFree(data);
        }
        if (!isToolTip)
            std::printf("%lu %d %d %d %d\n", children[i], a.x, a.y, a.width, a.height);
    }
    if (children)
        XFree(children);
    XCloseDisplay(display);
    return 0;
}

// For a failure's message: every window whose parent is the root, whatever its state. One that goes
// while it is listed is left out (its X error is ignored).
int windows() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        XCloseDisplay(display);
        return 1;
    }
    static const char* const states[] = {"unmapped", "unviewable", "viewable"};
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state < 0 || a.map_state > 2)
            continue;
        unsigned long pid = 0;
        Atom actual = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &actual,
                               &format, &items, &after, &data) == Success &&
            data) {
            if (items == 1 && format == 32)
                pid = *reinterpret_cast<unsigned long*>(data);
            XFree(data);
        }
        char* name = nullptr;
        const bool named = XFetchName(display, children[i], &name) && name;
        std::printf("0x%lx %s %d %d %d %d pid %lu \"%s\"\n", children[i], states[a.map_state], a.x,
                    a.y, a.width, a.height, pid, named ? name : "");
        if (named)
            XFree(name);
    }
    if (children)
        XFree(children);
    XCloseDisplay(display);
    return 0;
}

// The area's dark pixels (luminance below a third of full): the strokes of its text, whatever the
// lighter shades of a button's hovered or pressed background behind them.
std::vector<bool> textPixels(Display* display, Window window, int x, int y, int w, int h) {
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image)
        return {};
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return mask ? static_cast<double>((pixel >> shift) & mask) / static_cast<double>(mask)
                    : 0.0;
    };
    std::vector<bool> dark;
    dark.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            const double luminance = 0.299 * channel(pixel, image->red_mask) +
                                     0.587 * channel(pixel, image->green_mask) +
                                     0.114 * channel(pixel, image->blue_mask);
            dark.push_back(luminance < 1.0 / 3.0);
        }
    XDestroyImage(image);
    return dark;
}

// The same text: at most a tenth of the strokes' pixels differ (the edges of antialiased strokes
// may cross the threshold over another background). Another caption differs in most of them.
bool sameText(const std::vector<bool>& a, const std::vector<bool>& b) {
    std::size_t differing = 0, either = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        differing += a[i] != b[i];
        either += a[i] || b[i];
    }
    return a.size() == b.size() && differing * 10 <= either;
}

int pressWatch(Window window, int x, int y, int w, int h, unsigned button, double limitMs) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    // The caption of an earlier press may still stand: the noted text is one that has stayed the
    // same for a second.
    std::vector<bool> noted = textPixels(display, window, x, y, w, h);
    if (noted.empty())
        return 1;
    const Stopwatch waiting;
    for (Stopwatch steady; steady() < 1000;) {
        if (waiting() >= limitMs) {
            std::printf("-1 -1\n");
            XCloseDisplay(display);
            return 0;
        }
        std::vector<bool> now = textPixels(display, window, x, y, w, h);
        if (!sameText(now, noted)) {
            noted = std::move(now);
            steady = Stopwatch();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const Window root = DefaultRootWindow(display);
    Window unusedWindow = 0;
    int homeX = 0, homeY = 0, unusedX = 0, unusedY = 0;
    unsigned int unusedMask = 0;
    XQueryPointer(display, root, &unusedWindow, &unusedWindow, &homeX, &homeY, &unusedX, &unusedY,
                  &unusedMask);
    int centreX = 0, centreY = 0;
    XTranslateCoordinates(display, window, root, x + w / 2, y + h / 2, &centreX, &centreY,
                          &unusedWindow);
    const Stopwatch since;
    XTestFakeMotionEvent(display, -1, centreX, centreY, CurrentTime);
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XTestFakeMotionEvent(display, -1, homeX, homeY, CurrentTime);
    XFlush(display);
    double changed = -1;
    double back = -1;
    while (since() < limitMs) {
        const bool same = sameText(textPixels(display, window, x, y, w, h), noted);
        if (changed < 0 && !same)
            changed = since();
        else if (changed >= 0 && same) {
            back = since();
            break;
        }
    }
    std::printf("%.1f %.1f\n", changed, back);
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
    if (argc == 2 && std::strcmp(argv[1], "popups") == 0)
        return popups();
    if (argc == 2 && std::strcmp(argv[1], "windows") == 0)
        return windows();
    if (argc == 9 && std::strcmp(argv[1], "press-watch") == 0)
        return pressWatch(static_cast<Window>(std::strtoul(argv[2], nullptr, 0)),
                          std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                          std::atoi(argv[6]), static_cast<unsigned>(std::atoi(argv[7])),
                          std::atof(argv[8]));
    if (argc >= 4 && std::strcmp(argv[1], "launch-map") == 0)
        return launchMap(argv[2], argv + 3);
    std::fprintf(stderr,
                 "usage: xhelper close WINDOW | grab WINDOW FILE | launch-map NAME PROGRAM... | "
                 "popups | windows | press-watch WINDOW X Y W H BUTTON LIMIT\n");
    return 2;
}
