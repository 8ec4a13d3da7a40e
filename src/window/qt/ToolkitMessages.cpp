#include "window/qt/ToolkitMessages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

constexpr std::size_t KeptMessages = 8;

// The package test's failure report prints kept and keptCount by name through gdb.
std::mutex keptMutex;
std::array<QByteArray, KeptMessages> kept; // a ring of the latest messages
std::size_t keptCount = 0;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QByteArray line = context.category && qstrcmp(context.category, "default") != 0
                          ? QByteArray(context.category) + ": " + text.toLocal8Bit()
                          : text.toLocal8Bit();
    const std::lock_guard lock(keptMutex);
    if (type != QtFatalMsg) {
        kept[keptCount++ % KeptMessages] = std::move(line);
        return;
    }
    const std::size_t first = keptCount > KeptMessages ? keptCount - KeptMessages : 0;
    for (std::size_t i = first; i < keptCount; ++i)
        std::fprintf(stderr, "zavezudoz: %s\n", kept[i % KeptMessages].constData());
    std::fprintf(stderr, "zavezudoz: %s\n", line.constData());
    std::fflush(stderr);
    std::_Exit(1); // before the toolkit aborts
}

} // namespace

void RouteToolkitMessages() {
    qInstallMessageHandler(handler);
}
