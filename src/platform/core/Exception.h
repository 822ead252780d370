#pragma once

#include <QString>
#include <QByteArray>
#include <exception>

namespace valto {

// Root of the module's error hierarchy. Handlers let these propagate; the ui layer's
// guarded dispatch hands them to the application object's exception hook.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }
    // Name of the concrete class, as the error dialog's technical details show it.
    virtual QString className() const { return QStringLiteral("Exception"); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Ends an action without any message.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    QString className() const override { return QStringLiteral("EAbort"); }
};

// An error of the database engine or server; the message is the server's text, unchanged.
class EDatabaseError : public Exception {
public:
    explicit EDatabaseError(QString message, int code = 0) : Exception(std::move(message)), m_code(code) {}
    int code() const noexcept { return m_code; }
    QString className() const override { return QStringLiteral("EDatabaseError"); }

private:
    int m_code;
};

// Invalid input or state detected by the module itself (bad date, unknown option, ...).
class EInvalidArgument : public Exception {
public:
    using Exception::Exception;
    QString className() const override { return QStringLiteral("EInvalidArgument"); }
};

} // namespace valto
