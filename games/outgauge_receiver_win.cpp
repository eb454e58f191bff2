#include "games/outgauge_receiver.h"
#include "games/udp_receive_loop.h"
#include "games/udp_socket_win.h"
#include "shared/current_telemetry.h"

// The thread loop reads the decoder's codes as its own.
static_assert(int{OutGaugeDecoded} == UdpReceiveDecoded && int{OutGaugeSocketError} == UdpReceiveSocketError &&
              int{OutGaugeTimeout} == UdpReceiveTimeout && int{OutGaugeEmpty} == UdpReceiveSilent &&
              int{OutGaugeUnknownSize} == UdpReceiveUnknownSize);

std::atomic<uint32_t> OutGaugeWaitMs{1000};

namespace {

UdpReceiveSocket OutGaugeSocket;
uint8_t OutGaugeReceiveBuffer[OutGaugeReceiveSize];

}  // namespace

bool OpenOutGaugeSocket(const char* address, uint16_t port) {
    return OpenUdpReceiveSocket(OutGaugeSocket, address, port);
}

bool OutGaugeSocketOpen() { return OutGaugeSocket.Open; }

void CloseOutGaugeSocket() { CloseUdpReceiveSocket(OutGaugeSocket); }

int ReceiveOutGaugePacket(TelemetryRecord& record) {
    int received = ReceiveUdpDatagram(OutGaugeSocket, OutGaugeReceiveBuffer, sizeof OutGaugeReceiveBuffer,
                                      OutGaugeWaitMs);
    if (received < 0) return received;
    return DecodeOutGaugePacket(OutGaugeReceiveBuffer, static_cast<size_t>(received), record);
}

uint32_t OutGaugeReceiveThread(void*) {
    RunUdpReceiveLoop([] { return ReceiveOutGaugePacket(CurrentTelemetry); });
    return 0;
}
