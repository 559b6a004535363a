#pragma once

#include <QString>
#include <stdexcept>

namespace pcr1 {

// An error with the operator-facing (Portuguese) text. Every error the system raises
// is one of these or derives from it.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// A database error: carries the database's own message.
class DbError : public Error {
public:
    using Error::Error;
};

// The text of any exception for the operator or a log: an Error's own message, else what()
// in the system's encoding (on Linux, UTF-8: also the text of every exception of ours).
inline QString errorMessage(const std::exception& e) {
    if (const auto* error = dynamic_cast<const Error*>(&e))
        return error->message();
    return QString::fromLocal8Bit(e.what());
}

// Ends the event being handled without showing anything.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "silent abort"; }
};

} // namespace pcr1
