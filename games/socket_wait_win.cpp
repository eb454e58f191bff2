#include "games/socket_wait_win.h"

SocketWaitResult WaitForSocket(SOCKET socket, uint32_t waitMs) {
    fd_set readSet;
    fd_set errorSet;
    FD_ZERO(&readSet);
    FD_ZERO(&errorSet);
    FD_SET(socket, &readSet);
    FD_SET(socket, &errorSet);
    timeval wait{static_cast<long>(waitMs / 1000), static_cast<long>(waitMs % 1000 * 1000)};
    int ready = select(0, &readSet, nullptr, &errorSet, &wait);
    if (ready == SOCKET_ERROR || FD_ISSET(socket, &errorSet)) return SocketWaitFailed;
    return ready == 0 ? SocketWaitTimedOut : SocketReadable;
}
