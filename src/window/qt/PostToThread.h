#pragma once

#include "midi/PostToOwner.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <utility>

// Posts a task to the thread of `context` through the toolkit's event queue; the task is dropped
// when the context has gone. Safe to call from any thread.
inline PostToOwner PostToThread(QObject* context) {
    return [context = QPointer<QObject>(context)](std::function<void()> task) {
        if (QObject* target = context.data())
            QMetaObject::invokeMethod(target, std::move(task), Qt::QueuedConnection);
    };
}
