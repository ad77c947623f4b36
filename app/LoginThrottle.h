#pragma once

// How long LOGIN waits after failed attempts in a row on this desk: one second after the
// first, twice as long after each further one, at most 30 seconds. A login that succeeds starts
// the count again.
class LoginThrottle
{
public:
    static constexpr int kMaxWaitSeconds = 30;

    // The wait after `failures` failed attempts in a row (0: none).
    static int waitSeconds(int failures)
    {
        if (failures <= 0)
            return 0;
        // 1, 2, 4, 8, 16, then the limit.
        return failures > 5 ? kMaxWaitSeconds : 1 << (failures - 1);
    }

    // Notes a failed attempt; returns the wait before the next one, in seconds.
    int failed() { return waitSeconds(++m_failures); }
    void succeeded() { m_failures = 0; }
    int failures() const { return m_failures; }

private:
    int m_failures = 0;
};
