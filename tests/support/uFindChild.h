#pragma once

#include <QObject>
#include <QString>

// The control named `name` under `parent` (its objectName); a missing control stops the test run with its
// name, since every later step would only fail less clearly.
template <typename T> T* Find(const QObject* parent, const QString& name) {
    T* child = parent->findChild<T*>(name);
    if (!child)
        qFatal("no control %s", qPrintable(name));
    return child;
}
