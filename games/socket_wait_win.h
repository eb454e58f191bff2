// The one wait of the telemetry sockets (the UDP receivers and the InSim connection): until the
// socket is readable or in error, or the time is up.
#pragma once

#include <winsock2.h>

#include <cstdint>

enum SocketWaitResult {
    SocketReadable,
    SocketWaitTimedOut,
    SocketWaitFailed,  // the wait failed or the socket is in the error set
};

SocketWaitResult WaitForSocket(SOCKET socket, uint32_t waitMs);
