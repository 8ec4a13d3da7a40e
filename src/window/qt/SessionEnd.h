#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP and SIGINT into a call on the window's thread, so that the program can end
// in order (the port closed) instead of being cut off.
class SessionEnd final : public QObject {
    Q_OBJECT

public:
    explicit SessionEnd(std::function<void()> onEnd);
    ~SessionEnd() override;

private:
    std::function<void()> onEnd_;
    QSocketNotifier* notifier_ = nullptr;
};
