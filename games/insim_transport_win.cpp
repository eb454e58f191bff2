// The InSim connection over Windows Sockets: connect and handshake, the framed receive with
// its keep-alive answers, and the one close.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>

#include "games/insim_client.h"
#include "games/socket_wait_win.h"

namespace {

constexpr uint32_t SendMutexWaitWithoutLimit = 0xFFFFFFFFu;

SOCKET ClientSocket() { return static_cast<SOCKET>(InSimClient.Socket.load()); }

// A whole packet: its size byte is its length.
bool SendOn(SOCKET tcp, const uint8_t* packet) {
    int length = packet[0];
    return tcp != INVALID_SOCKET && send(tcp, reinterpret_cast<const char*>(packet), length, 0) == length;
}

// Sends while holding "ISMUTEX". The socket is read under the mutex, so a send never goes out
// on a socket that the close has taken.
bool SendPacket(const uint8_t* packet) {
    if (!AcquireMutex(InSimClient.SendMutex, SendMutexWaitWithoutLimit)) return false;
    bool sent = SendOn(ClientSocket(), packet);
    ReleaseMutexHandle(InSimClient.SendMutex);
    return sent;
}

// The host by name, first address of the answer; else as dotted IPv4 text.
in_addr HostAddress(const char* host) {
    in_addr address{};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &answer) == 0 && answer) {
        address = reinterpret_cast<const sockaddr_in*>(answer->ai_addr)->sin_addr;
        freeaddrinfo(answer);
        return address;
    }
    address.s_addr = inet_addr(host);
    return address;
}

// A size byte of 0 can't be consumed: nothing after it can be framed again. Every further
// receive on this connection fails at once, so the thread's loop keeps turning (and a stop
// still ends it) without reading packets out of misaligned bytes.
int BrokenStream() {
    if (!InSimClient.StreamBroken)
        std::fputs("WARNING: InSim packet of size 0 received, no further packets can be read.\n", stderr);
    InSimClient.StreamBroken = true;
    return InSimSocketError;
}

// Waits for bytes and appends them to the receive buffer.
int ReceiveMore() {
    SOCKET tcp = ClientSocket();
    if (tcp == INVALID_SOCKET) return InSimSocketError;
    switch (WaitForSocket(tcp, InSimClient.WaitMs)) {
    case SocketWaitFailed: return InSimSocketError;
    case SocketWaitTimedOut: return InSimNothingArrived;
    case SocketReadable: break;
    }
    InSimStreamBuffer& buffer = InSimClient.Received;
    int room = static_cast<int>(InSimBufferSize - buffer.Count);  // never 0: a packet is at most 255 bytes
    int received = recv(tcp, reinterpret_cast<char*>(buffer.Bytes + buffer.Count), room, 0);
    if (received == 0) return InSimClosedByGame;
    if (received < 0) return InSimSocketError;
    buffer.Count += static_cast<uint32_t>(received);
    return InSimPacketReady;
}

void CloseWithoutPacket(SOCKET tcp) {
    closesocket(tcp);
    WSACleanup();
}

}  // namespace

int InSimTcpOpen(const char* host, uint16_t port, const char (&password)[InSimPasswordSize],
                 uint8_t (&version)[InSimVersionSize]) {
    WSADATA startup;
    if (WSAStartup(MAKEWORD(2, 2), &startup) != 0) return -1;  // no use to end
    SOCKET tcp = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (tcp == INVALID_SOCKET) {
        WSACleanup();
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr = HostAddress(host ? host : "");
    if (connect(tcp, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR) {
        CloseWithoutPacket(tcp);
        return -1;
    }
    // Bytes a former connection left must not prefix this stream.
    InSimClient.Received = {};
    InSimClient.StreamBroken = false;
    InSimClient.Socket = static_cast<uintptr_t>(tcp);
    InSimInitPacket init = BuildInSimInitPacket(password);
    if (!SendPacket(init.data())) {
        InSimClient.Socket = InSimNoSocket;
        CloseWithoutPacket(tcp);
        return -1;
    }
    InSimClient.WaitMs = InSimVersionWaitMs;
    if (InSimNextPacket() != InSimPacketReady || InSimClient.CurrentPacket[1] != InSimTypeVersion) {
        InSimTcpClose();
        return -1;
    }
    std::memcpy(version, InSimClient.CurrentPacket, InSimVersionSize);
    InSimClient.WaitMs = InSimPacketWaitMs;
    return 0;
}

int InSimNextPacket() {
    InSimStreamBuffer& buffer = InSimClient.Received;
    InSimDropFrontPacket(buffer);  // the packet returned by the previous call
    for (;;) {
        switch (InSimFrontPacket(buffer)) {
        case InSimFrontWhole:
            InSimCopyFrontPacket(buffer, InSimClient.CurrentPacket);
            if (!IsInSimKeepAlive(InSimClient.CurrentPacket)) return InSimPacketReady;
            if (!SendPacket(InSimKeepAliveReply.data())) return InSimSocketError;
            InSimDropFrontPacket(buffer);
            continue;
        case InSimFrontBroken:
            return BrokenStream();
        case InSimFrontPartial:
            break;
        }
        int received = ReceiveMore();
        if (received != InSimPacketReady) return received;
    }
}

int InSimTcpClose() {
    bool locked = AcquireMutex(InSimClient.SendMutex, SendMutexWaitWithoutLimit);
    SOCKET tcp = static_cast<SOCKET>(InSimClient.Socket.exchange(InSimNoSocket));
    bool sent = locked && SendOn(tcp, InSimClosePacket.data());
    if (locked) ReleaseMutexHandle(InSimClient.SendMutex);
    if (tcp == INVALID_SOCKET) return -1;
    CloseWithoutPacket(tcp);
    return sent ? 0 : -1;
}

bool InSimConnect() {
    if (!InSimClient.Configured) {
        std::fputs("CRITICAL: InSim connection not configured.\n", stderr);
        return false;
    }
    uint8_t version[InSimVersionSize] = {};
    if (InSimTcpOpen(InSimClient.Host.c_str(), InSimClient.Port, InSimClient.AdminPassword, version) != 0)
        return false;
    InSimVersionInfo info = ReadInSimVersion(version);
    std::printf("Connected to LFS %s, InSim version %u\n", info.GameVersion,
                static_cast<unsigned>(info.InSimVersion));
    if (info.InSimVersion != InSimSupportedVersion)
        std::printf("WARNING: Unsupported InSim version, weird things may happen.\n");
    std::fflush(stdout);
    InSimClient.Connected = 1;
    return true;
}
