// Time as the network core reads it, injected so that its deadlines are tested without waiting.
#pragma once

#include <QtGlobal>
#include <chrono>

namespace orvela::server {

class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0; // monotonic milliseconds
};

// The steady clock, the one the request guard's deadlines are read against too.
class SteadyClock final : public Clock
{
public:
    qint64 nowMs() const override { return now(); }
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace orvela::server
