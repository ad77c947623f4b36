#pragma once

#include "platform/VelmorError.h"

#include <QObject>
#include <QString>

#include <exception>
#include <utility>

// Where an error that no handler caught ends up: the application-wide handler.
class ErrorSink
{
public:
    virtual ~ErrorSink() = default;
    // `reporter` is the type name of the object whose event failed.
    virtual void report(const QString &reporter, const QString &message) = 0;
    // A secret known for the rest of the run (a password typed for a login): it never shows in
    // what is reported.
    virtual void addSecret(const QString &secret) = 0;
};

inline QString reporterName(const QObject *reporter)
{
    return reporter ? QString::fromLatin1(reporter->metaObject()->className()) : QStringLiteral("Application");
}

// Runs `action`; an exception is handed to `sink` with the reporter's type name and never
// crosses the event loop. Returns false when the action failed.
template<class F>
bool guarded(ErrorSink &sink, const QObject *reporter, F &&action) noexcept
{
    try {
        std::forward<F>(action)();
        return true;
    } catch (const VelmorError &e) {
        sink.report(reporterName(reporter), e.message());
    } catch (const std::exception &e) {
        sink.report(reporterName(reporter), QString::fromUtf8(e.what()));
    } catch (...) {
        sink.report(reporterName(reporter), QStringLiteral("Unknown error"));
    }
    return false;
}

// connect() whose slot runs under guarded(); the sender is the reporter.
template<class Sender, class Signal, class F>
QMetaObject::Connection connectGuarded(ErrorSink &sink, Sender *sender, Signal signal, QObject *context, F action)
{
    return QObject::connect(sender, signal, context,
                            [&sink, sender, action](auto &&...) { guarded(sink, sender, action); });
}
