/*
 * Names the connection states and builds the deadline table the event loop checks per state: a
 * time since the state began, a minimum byte rate, or none while queued.
 */
#include "Connection.h"
#include "NetworkLimits.h"
#include "SoapServer.h"

namespace orvela::server {

const char *stateName(ConnState s)
{
    // Indexed by the state's number, so its order must match ConnState's.
    static constexpr const char *kNames[kConnStates] = {"idle",   "reading head", "reading body", "held",
                                                        "queued", "writing",      "draining"};
    return kNames[int(s)];
}

DeadlineTable deadlineTable(const ServerOptions &options)
{
    DeadlineTable t;
    // An idle kept connection simply ends.
    t[int(ConnState::Idle)] = {Deadline::Since, qint64(options.keepAliveSeconds) * 1000, nullptr, nullptr};
    t[int(ConnState::ReadingHead)] = {Deadline::Since, kHeadDeadlineMs, "408 Request Timeout",
                                      "cabeçalho não chegou a tempo"};
    t[int(ConnState::ReadingBody)] = {Deadline::Rate, kMinBodyRate, "408 Request Timeout",
                                      "corpo demasiado lento"};
    t[int(ConnState::Held)] = {Deadline::Since, kHeldDeadlineMs, "503 Service Unavailable",
                               "pedido de documento em espera demasiado tempo"};
    t[int(ConnState::Queued)] = {}; // the workers' own bound holds
    // No status: a slow reader is closed without an answer, but still counted.
    t[int(ConnState::Writing)] = {Deadline::Rate, kMinReplyRate, nullptr, "resposta lida demasiado devagar"};
    // Draining keeps Writing's rate, measuring what the peer takes from the kernel.
    t[int(ConnState::Draining)] = t[int(ConnState::Writing)];
    return t;
}

} // namespace orvela::server
