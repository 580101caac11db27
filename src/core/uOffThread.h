#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <thread>

// Runs work on a thread of its own and hands its result to done on the window's thread, unless context is gone
// by then. Nothing ever waits for the thread: work that hangs (a file share that does) holds only that thread,
// which ends with the program.
template <typename T> void RunOffThread(QObject* context, std::function<T()> work, std::function<void(T)> done) {
    // Made and read on the window's thread only; the other thread just carries it.
    auto guard = std::make_shared<QPointer<QObject>>(context);
    std::thread([guard = std::move(guard), work = std::move(work), done = std::move(done)]() mutable {
        T result = work();
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [guard = std::move(guard), done = std::move(done), result = std::move(result)] {
                    if (!guard->isNull())
                        done(result);
                },
                Qt::QueuedConnection);
    }).detach();
}
