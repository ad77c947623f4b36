#pragma once

#include <QDate>
#include <QDateTime>

// Today and now for the whole program, so that date rules can be tested on any day.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) { }
    explicit FixedClock(QDate day) : m_at(day, QTime(12, 0)) { }
    QDateTime now() const override { return m_at; }
    void set(QDateTime at) { m_at = std::move(at); }
    void set(QDate day) { m_at = QDateTime(day, QTime(12, 0)); }

private:
    QDateTime m_at;
};
