#include "games/udp_socket_win.h"

#include <cstdio>

#include "games/socket_wait_win.h"

bool OpenUdpReceiveSocket(UdpReceiveSocket& receiver, const char* address, uint16_t port) {
    CloseUdpReceiveSocket(receiver);
    // A start-up that failed holds no use of the library, so there is none to end.
    if (WSAStartup(MAKEWORD(2, 2), &receiver.StartupData) != 0) {
        std::fputs("Failed to init WinSock.\n", stderr);
        return false;
    }
    SOCKET udp = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (udp == INVALID_SOCKET) {
        std::fputs("Cannot create socket\n", stderr);
        WSACleanup();
        return false;
    }
    receiver.BindAddress = {};
    receiver.BindAddress.sin_family = AF_INET;
    receiver.BindAddress.sin_port = htons(port);
    receiver.BindAddress.sin_addr.s_addr = inet_addr(address ? address : "");
    if (bind(udp, reinterpret_cast<const sockaddr*>(&receiver.BindAddress), sizeof receiver.BindAddress) ==
        SOCKET_ERROR) {
        std::fputs("Cannot bind socket.\n", stderr);
        closesocket(udp);
        WSACleanup();
        return false;
    }
    receiver.Socket = udp;
    receiver.Open = true;
    return true;
}

void CloseUdpReceiveSocket(UdpReceiveSocket& receiver) {
    if (!receiver.Open.exchange(false)) return;
    closesocket(receiver.Socket.exchange(INVALID_SOCKET));
    WSACleanup();
}

int ReceiveUdpDatagram(UdpReceiveSocket& receiver, uint8_t* buffer, size_t size, uint32_t waitMs) {
    SOCKET udp = receiver.Socket.load();
    if (udp == INVALID_SOCKET) return UdpReceiveSocketError;
    switch (WaitForSocket(udp, waitMs)) {
    case SocketWaitFailed: return UdpReceiveSocketError;
    case SocketWaitTimedOut: return UdpReceiveTimeout;
    case SocketReadable: break;
    }
    int received = recvfrom(udp, reinterpret_cast<char*>(buffer), static_cast<int>(size), 0, nullptr, nullptr);
    if (received != SOCKET_ERROR) return received;
    // A datagram longer than the buffer fills it and reports this error; it is a datagram of
    // that many bytes to the receivers (one of an unknown size, not a broken socket), so a
    // stray sender can't end the receiver thread.
    return WSAGetLastError() == WSAEMSGSIZE ? static_cast<int>(size) : UdpReceiveSocketError;
}
