#include "games/game_udp_receiver.h"

#include "games/game_table.h"
#include "games/udp_receive_loop.h"
#include "games/udp_socket_win.h"
#include "shared/current_telemetry.h"

// The thread loop reads the decoder's codes as its own.
static_assert(int{GameUdpDecoded} == UdpReceiveDecoded && int{GameUdpSocketError} == UdpReceiveSocketError &&
              int{GameUdpTimeout} == UdpReceiveTimeout && int{GameUdpRejected} == UdpReceiveSilent);

std::atomic<uint32_t> GameUdpWaitMs{5000};
uint8_t GameUdpReceiveBuffer[GameUdpReceiveSize] = {};

namespace {

UdpReceiveSocket GameUdpSocket;

}  // namespace

bool OpenGameUdpSocket(const char* address, uint16_t port) {
    return OpenUdpReceiveSocket(GameUdpSocket, address, port);
}

bool GameUdpSocketOpen() { return GameUdpSocket.Open; }

void CloseGameUdpSocket() { CloseUdpReceiveSocket(GameUdpSocket); }

int ReceiveGameUdpPacket(TelemetryRecord& record, uint32_t gameId) {
    int received = ReceiveUdpDatagram(GameUdpSocket, GameUdpReceiveBuffer, sizeof GameUdpReceiveBuffer,
                                      GameUdpWaitMs);
    if (received < 0) return received;
    if (received == 0) return GameUdpRejected;
    return DecodeGameUdpPacket(gameId, GameUdpReceiveBuffer, static_cast<size_t>(received), record);
}

uint32_t OutSimReceiveThread(void* game) {
    if (!game) return 0;
    uint32_t gameId = static_cast<const GameRecord*>(game)->Id;
    RunUdpReceiveLoop([gameId] { return ReceiveGameUdpPacket(CurrentTelemetry, gameId); });
    return 0;
}
