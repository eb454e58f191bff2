// The bound UDP socket under the OutGauge and game-UDP receivers: Windows Sockets. Its set-up
// failures go to the standard error stream, as the connection start expects of them.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "games/udp_receive_loop.h"

struct UdpReceiveSocket {
    // Read by the receiver thread while the connection stop closes it under that thread.
    std::atomic<SOCKET> Socket{INVALID_SOCKET};
    std::atomic<bool> Open{false};
    WSADATA StartupData{};
    sockaddr_in BindAddress{};
};

// Socket library 2.2, an IPv4 UDP socket, bound to the dotted address and port. On a failure
// the line goes to the standard error stream and everything begun is undone.
bool OpenUdpReceiveSocket(UdpReceiveSocket& receiver, const char* address, uint16_t port);
// Closes an open socket and ends the library use its open began; nothing when closed. A
// thread still waiting on the socket then gets UdpReceiveSocketError.
void CloseUdpReceiveSocket(UdpReceiveSocket& receiver);

// Waits up to waitMs for a datagram and receives at most `size` bytes of it into the buffer:
// the number of bytes received (a longer datagram is cut to `size`), UdpReceiveTimeout when
// none came, or UdpReceiveSocketError (the socket in the error set, a failed wait or receive).
int ReceiveUdpDatagram(UdpReceiveSocket& receiver, uint8_t* buffer, size_t size, uint32_t waitMs);
