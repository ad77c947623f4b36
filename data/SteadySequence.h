#pragma once

#include <QList>
#include <QtGlobal>

// A small pseudo-random sequence that is the same on every machine and every run, for demo
// and benchmark data that must not change between starts.
class SteadySequence
{
public:
    explicit SteadySequence(quint32 seed) : m_state(seed) { }

    // A number from 0 to bound - 1.
    int next(int bound)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return int((m_state >> 8) % quint32(bound));
    }

    template<class T>
    const T &pick(const QList<T> &list)
    {
        return list.at(next(int(list.size())));
    }

private:
    quint32 m_state;
};
