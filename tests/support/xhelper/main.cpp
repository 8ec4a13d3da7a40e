// Test helper for a running X server: what a window manager and a screenshot tool would do.
//   xhelper close WINDOW        send the window manager's close request (WM_DELETE_WINDOW)
//   xhelper grab WINDOW FILE    save the window's pixels (WINDOW 0: the whole screen) as PNG
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <cstring>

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
    std::fprintf(stderr, "usage: xhelper close WINDOW | xhelper grab WINDOW FILE\n");
    return 2;
}
