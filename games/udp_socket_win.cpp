#include "games/udp_socket_win.h"

#include <cstdio>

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
    fd_set readSet;
    fd_set errorSet;
    FD_ZERO(&readSet);
    FD_ZERO(&errorSet);
    FD_SET(udp, &readSet);
    FD_SET(udp, &errorSet);
    timeval wait{static_cast<long>(waitMs / 1000), static_cast<long>(waitMs % 1000 * 1000)};
    int ready = select(0, &readSet, nullptr, &errorSet, &wait);
    if (ready == SOCKET_ERROR || FD_ISSET(udp, &errorSet)) return UdpReceiveSocketError;
    if (ready == 0) return UdpReceiveTimeout;
    int received = recvfrom(udp, reinterpret_cast<char*>(buffer), static_cast<int>(size), 0, nullptr, nullptr);
    if (received != SOCKET_ERROR) return received;
    // A datagram longer than the buffer fills it and reports this error; it is a datagram of
    // that many bytes to the receivers (one of an unknown size, not a broken socket), so a
    // stray sender can't end the receiver thread.
    return WSAGetLastError() == WSAEMSGSIZE ? static_cast<int>(size) : UdpReceiveSocketError;
}
