// From an OutGauge datagram on loopback to the first report the simulated devices receive:
// the receiver thread wakes on the datagram, decodes it into the telemetry record and runs the
// update, whose first device (an SLI-PRO) writes its changed rev lights. Under Windows (Wine)
// this is the program's own receiver on Windows Sockets; the host build has no Windows
// Sockets, so there a POSIX socket feeds the same receive loop and decoder.
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

#include "bench/bench_setup.h"
#include "games/game_connection.h"
#include "games/outgauge_decoder.h"
#include "games/udp_receive_loop.h"

#ifdef _WIN32
#include <winsock2.h>

#include "games/outgauge_receiver.h"
#include "games/reader_thread.h"
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using Datagram = std::array<uint8_t, OutGaugePacketSize>;

Datagram OutGaugeDatagram(float rpm) {
    Datagram d{};
    std::memcpy(&d[4], "XRT", 3);
    d[10] = 3;  // second gear
    const float speed = 30, throttle = 1;
    std::memcpy(&d[12], &speed, 4);
    std::memcpy(&d[16], &rpm, 4);
    std::memcpy(&d[48], &throttle, 4);
    return d;
}

#ifdef _WIN32
using Socket = SOCKET;
using AddressLength = int;
constexpr Socket NoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) { closesocket(s); }
#else
using Socket = int;
using AddressLength = socklen_t;
constexpr Socket NoSocket = -1;
void CloseSocket(Socket s) { close(s); }
#endif

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

Socket BoundSocket(uint16_t port) {
    Socket s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    const sockaddr_in address = Loopback(port);
    if (s != NoSocket && bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        CloseSocket(s);
        return NoSocket;
    }
    return s;
}

uint16_t PortOf(Socket s) {
    sockaddr_in address{};
    AddressLength size = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

// The receiver thread of the platform, started on a free loopback port.
struct Receiver {
    uint16_t port = 0;
#ifdef _WIN32
    ThreadHandle thread = nullptr;
    bool Start() {
        Socket probe = BoundSocket(0);
        port = PortOf(probe);
        CloseSocket(probe);
        if (!OpenOutGaugeSocket("127.0.0.1", port)) return false;
        TelemetryThreadRun = 1;
        thread = StartThread(OutGaugeReceiveThread, nullptr);
        return thread != nullptr;
    }
    void Stop() {
        TelemetryThreadRun = 0;
        CloseOutGaugeSocket();
        JoinThread(thread, 2000);
        CloseThread(thread);
    }
#else
    Socket socket = NoSocket;
    std::thread thread;
    bool Start() {
        socket = BoundSocket(0);
        if (socket == NoSocket) return false;
        port = PortOf(socket);
        TelemetryThreadRun = 1;
        thread = std::thread([this] { RunUdpReceiveLoop([this] { return Receive(); }); });
        return true;
    }
    // As the Windows receiver: wait up to a second, take at most 512 bytes, decode them.
    int Receive() {
        pollfd wait{socket, POLLIN, 0};
        const int ready = poll(&wait, 1, 1000);
        if (ready == 0) return UdpReceiveTimeout;
        if (ready < 0 || !(wait.revents & POLLIN)) return UdpReceiveSocketError;
        uint8_t buffer[OutGaugeReceiveSize];
        const ssize_t received = recv(socket, buffer, sizeof buffer, 0);
        if (received < 0) return UdpReceiveSocketError;
        return DecodeOutGaugePacket(buffer, static_cast<size_t>(received), CurrentTelemetry);
    }
    void Stop() {
        TelemetryThreadRun = 0;
        thread.join();
        CloseSocket(socket);
    }
#endif
};

// The update of the last datagram has finished once its thread lets go of the settings lock.
void WaitForTheUpdate() {
    if (AcquireMutex(wConfMutex, MutexWaitMs)) ReleaseMutexHandle(wConfMutex);
}

}  // namespace

int main() {
#ifdef _WIN32
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 1;
#endif
    ScopedWorkingDir dir;
    GameRecord game{};
    if (!PrepareBench(game)) return 1;
    Receiver receiver;
    Socket sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (!receiver.Start() || sender == NoSocket) {
        std::printf("no loopback receiver\n");
        return 1;
    }
    const sockaddr_in target = Loopback(receiver.port);
    const Datagram low = OutGaugeDatagram(3500), high = OutGaugeDatagram(6900);

    constexpr int warmUp = 100, datagrams = 3000;
    std::vector<double> latencies;
    int lost = 0;
    for (int i = 0; i < warmUp + datagrams; ++i) {
        AdvanceVirtualClock(50);  // every kind's interval has passed: the changed report goes out
        const Datagram& d = i % 2 ? high : low;
        const size_t before = SimHidWritesMade();
        const auto start = Clock::now();
        sendto(sender, reinterpret_cast<const char*>(d.data()), static_cast<int>(d.size()), 0,
               reinterpret_cast<const sockaddr*>(&target), sizeof target);
        while (SimHidWritesMade() == before && Clock::now() - start < std::chrono::seconds(1)) {}
        const std::chrono::duration<double, std::micro> took = Clock::now() - start;
        if (SimHidWritesMade() == before) ++lost;
        else if (i >= warmUp) latencies.push_back(took.count());
        WaitForTheUpdate();
        SimHidClearWrites();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    receiver.Stop();
    CloseSocket(sender);
    const Spread spread = SpreadOf(latencies);
    std::printf("OutGauge datagram to the first device report: median %.1f us  p99 %.1f us  (%zu datagrams, %d lost)\n",
                spread.median, spread.p99, latencies.size(), lost);
    CloseAllDevices();
    return lost == 0 ? 0 : 1;
}
