#pragma once

#include <QString>

#include <stdexcept>

// The one exception type of the program. Its message is shown to the user unchanged.
class VelmorError : public std::runtime_error
{
public:
    explicit VelmorError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) { }

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};
