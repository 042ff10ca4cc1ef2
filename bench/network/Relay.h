// A TCP relay on loopback that behaves like a wide-area link: every byte reaches the other
// side half a round trip after it was sent, and a new connection carries nothing before one
// round trip has passed (its handshake). Bandwidth is not limited.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

class Relay
{
public:
    // Forwards connections on a free loopback port to 127.0.0.1:targetPort.
    Relay(int targetPort, std::chrono::microseconds roundTrip);
    ~Relay();
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    int port() const { return m_port; }
    int connections() const { return m_connections; } // accepted so far

private:
    void run();

    int m_listener = -1;
    int m_port = 0;
    int m_target;
    std::chrono::microseconds m_roundTrip;
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
