// Loopback peers for the UDP tests under Wine: a receiver on a free port of 127.0.0.1 and a
// sender to one. Each holds a socket-library use of its own for its lifetime.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <optional>
#include <vector>

struct WinsockUse {
    bool Started = false;
    WinsockUse() {
        WSADATA data;
        Started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockUse() {
        if (Started) WSACleanup();
    }
    WinsockUse(const WinsockUse&) = delete;
    WinsockUse& operator=(const WinsockUse&) = delete;
};

inline sockaddr_in LoopbackAddress(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

struct LoopbackReceiver {
    WinsockUse Library;
    SOCKET Socket = INVALID_SOCKET;
    uint16_t Port = 0;

    LoopbackReceiver() {
        Socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in address = LoopbackAddress(0);
        bind(Socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        int size = sizeof address;
        getsockname(Socket, reinterpret_cast<sockaddr*>(&address), &size);
        Port = ntohs(address.sin_port);
    }
    ~LoopbackReceiver() { closesocket(Socket); }
    LoopbackReceiver(const LoopbackReceiver&) = delete;
    LoopbackReceiver& operator=(const LoopbackReceiver&) = delete;

    // The next datagram, or nothing within the wait.
    std::optional<std::vector<uint8_t>> Receive(uint32_t waitMs) {
        fd_set readSet;
        FD_ZERO(&readSet);
        FD_SET(Socket, &readSet);
        timeval wait{static_cast<long>(waitMs / 1000), static_cast<long>(waitMs % 1000 * 1000)};
        if (select(0, &readSet, nullptr, nullptr, &wait) != 1) return std::nullopt;
        std::vector<uint8_t> bytes(4096);
        int received = recv(Socket, reinterpret_cast<char*>(bytes.data()), static_cast<int>(bytes.size()), 0);
        if (received < 0) return std::nullopt;
        bytes.resize(static_cast<size_t>(received));
        return bytes;
    }
};

// A port of 127.0.0.1 that was free a moment ago, for a socket under test to bind.
inline uint16_t FreeLoopbackPort() {
    LoopbackReceiver probe;
    return probe.Port;
}

struct LoopbackSender {
    WinsockUse Library;
    SOCKET Socket = INVALID_SOCKET;

    LoopbackSender() { Socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP); }
    ~LoopbackSender() { closesocket(Socket); }
    LoopbackSender(const LoopbackSender&) = delete;
    LoopbackSender& operator=(const LoopbackSender&) = delete;

    bool Send(uint16_t port, const uint8_t* bytes, size_t size) {
        sockaddr_in target = LoopbackAddress(port);
        return sendto(Socket, reinterpret_cast<const char*>(bytes), static_cast<int>(size), 0,
                      reinterpret_cast<const sockaddr*>(&target), sizeof target) == static_cast<int>(size);
    }
    bool Send(uint16_t port, const std::vector<uint8_t>& bytes) { return Send(port, bytes.data(), bytes.size()); }
};
