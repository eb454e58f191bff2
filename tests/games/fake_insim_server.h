// A Live for Speed InSim host of our own on 127.0.0.1, for the InSim client's tests under Wine.
// It is strict, as the game is:
// - it accepts one connection and nothing before the 44-byte init packet: the first 44 bytes
//   must be exactly the ones the test expects, else the connection is dropped as a fault;
// - it answers with the scripted reply (a version packet, or anything else);
// - from then on it cuts what the client sends by each packet's size byte, and the client may
//   send only two packets: the keep-alive reply (one per keep-alive this server sent) and the
//   close packet, after which only the end of the connection may follow.
// Every breach is noted as a fault, and the test checks that there is none.
#pragma once

#include <winsock2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/games/udp_loopback.h"

using InSimBytes = std::vector<uint8_t>;

// Packets as the game sends them.
inline InSimBytes InSimVersionReply(uint16_t insimVersion, const char* gameVersion = "0.7F") {
    InSimBytes p(20);
    p[0] = 20;
    p[1] = 2;
    p[2] = 1;  // the request id of the init packet
    std::memcpy(&p[4], gameVersion, strnlen(gameVersion, 8));
    std::memcpy(&p[12], "S3", 2);
    p[18] = static_cast<uint8_t>(insimVersion);
    p[19] = static_cast<uint8_t>(insimVersion >> 8);
    return p;
}

inline InSimBytes InSimTimePacket(uint8_t type, uint8_t player, uint32_t ms) {
    InSimBytes p(type == 24 ? 20 : 16);  // lap 20 bytes, split 16
    p[0] = static_cast<uint8_t>(p.size());
    p[1] = type;
    p[3] = player;
    std::memcpy(&p[4], &ms, 4);
    return p;
}
inline InSimBytes InSimLap(uint8_t player, uint32_t ms) { return InSimTimePacket(24, player, ms); }
inline InSimBytes InSimSplit(uint8_t player, uint32_t ms) { return InSimTimePacket(25, player, ms); }

struct InSimCar {
    uint16_t Lap;
    uint8_t Player, Position, Info;
};

inline InSimBytes InSimMultiCar(const std::vector<InSimCar>& cars) {
    InSimBytes p(4 + 28 * cars.size());
    p[0] = static_cast<uint8_t>(p.size());
    p[1] = 38;
    p[3] = static_cast<uint8_t>(cars.size());
    for (size_t i = 0; i < cars.size(); ++i) {
        uint8_t* car = &p[4 + 28 * i];
        std::memcpy(car + 2, &cars[i].Lap, 2);
        car[4] = cars[i].Player;
        car[5] = cars[i].Position;
        car[6] = cars[i].Info;
    }
    return p;
}

inline const InSimBytes InSimKeepAlive = {4, 3, 0, 0};

inline InSimBytes Joined(std::initializer_list<InSimBytes> parts) {
    InSimBytes all;
    for (const InSimBytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The init packet the game must receive from this program, written out byte by byte.
inline InSimBytes ExpectedInSimInit(const char* password) {
    InSimBytes p = {44, 1, 1, 0, 0, 0, 0x24, 0, 0, 0, 250, 0};
    p.resize(44, 0);
    std::memcpy(&p[12], password, strnlen(password, 15));
    std::memcpy(&p[28], "Vornelux 2.6g", 13);
    return p;
}

class FakeInSimServer {
public:
    FakeInSimServer(InSimBytes expectedInit, InSimBytes reply)
        : expectedInit_(std::move(expectedInit)), reply_(std::move(reply)) {
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = LoopbackAddress(0);
        bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        listen(listener_, 1);
        int size = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        Port = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeInSimServer() {
        stop_ = true;
        Drop();
        thread_.join();
        closesocket(listener_);
    }
    FakeInSimServer(const FakeInSimServer&) = delete;
    FakeInSimServer& operator=(const FakeInSimServer&) = delete;

    uint16_t Port = 0;

    // Sends bytes as one segment; `keepAlives` says how many keep-alives they carry.
    bool Send(const InSimBytes& bytes, int keepAlives = 0) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            keepAlivesSent_ += keepAlives;
        }
        return send(client_, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0) ==
               static_cast<int>(bytes.size());
    }
    // The bytes in two segments, with a pause between them.
    bool SendSplit(const InSimBytes& bytes, size_t firstPart, int keepAlives = 0) {
        InSimBytes first(bytes.begin(), bytes.begin() + static_cast<long>(firstPart));
        InSimBytes second(bytes.begin() + static_cast<long>(firstPart), bytes.end());
        if (!Send(first, keepAlives)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return Send(second);
    }
    // The game ends the connection; the server reads nothing more.
    void Drop() {
        std::lock_guard<std::mutex> hold(lock_);
        dropped_ = true;
        if (client_ != INVALID_SOCKET) shutdown(client_, SD_BOTH);
    }

    // Waits (at most a generous time, which only a broken client needs) until the condition holds.
    bool WaitFor(const std::function<bool(const FakeInSimServer&)>& done, int limitMs = 20000) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::milliseconds(limitMs), [&] { return done(*this); });
    }
    bool WaitForInit() { return WaitFor([](const FakeInSimServer& s) { return s.initChecked_; }); }
    // Until the client closed the connection (or the game dropped it).
    bool WaitForClientEnd() { return WaitFor([](const FakeInSimServer& s) { return s.clientEnded_; }); }
    bool WaitForKeepAliveReplies(int count) {
        return WaitFor([count](const FakeInSimServer& s) { return s.keepAliveReplies_ >= count; });
    }

    int ClosePackets() { return Read([this] { return closePackets_; }); }
    int KeepAliveReplies() { return Read([this] { return keepAliveReplies_; }); }
    std::vector<std::string> Faults() { return Read([this] { return faults_; }); }

private:
    template <typename Get>
    auto Read(Get get) -> decltype(get()) {
        std::lock_guard<std::mutex> hold(lock_);
        return get();
    }

    void Fault(const std::string& what) {
        std::lock_guard<std::mutex> hold(lock_);
        faults_.push_back(what);
        changed_.notify_all();
    }

    void Note(const std::function<void()>& change) {
        std::lock_guard<std::mutex> hold(lock_);
        change();
        changed_.notify_all();
    }

    bool Readable(SOCKET s, int limitMs) {
        fd_set readSet;
        FD_ZERO(&readSet);
        FD_SET(s, &readSet);
        timeval wait{limitMs / 1000, limitMs % 1000 * 1000};
        return select(0, &readSet, nullptr, nullptr, &wait) == 1;
    }

    // The next bytes from the client; empty when it ended the connection.
    InSimBytes ReceiveSome() {
        while (!stop_ && !dropped_) {
            if (!Readable(client_, 50)) continue;
            uint8_t bytes[512];
            int received = recv(client_, reinterpret_cast<char*>(bytes), sizeof bytes, 0);
            if (received <= 0) return {};
            return InSimBytes(bytes, bytes + received);
        }
        return {};
    }

    void Serve() {
        while (!stop_ && !Readable(listener_, 50)) {
        }
        if (stop_) return;
        SOCKET accepted = accept(listener_, nullptr, nullptr);
        BOOL noDelay = TRUE;  // each Send is a segment of its own
        setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof noDelay);
        Note([&] { client_ = accepted; });
        InSimBytes stream;
        if (TakeInit(stream)) {
            if (!reply_.empty()) Send(reply_);
            Note([&] { initChecked_ = true; });
            FrameClientPackets(stream);
        }
        Note([&] {
            clientEnded_ = true;
            closesocket(client_);
            client_ = INVALID_SOCKET;
        });
    }

    bool TakeInit(InSimBytes& stream) {
        while (stream.size() < expectedInit_.size()) {
            InSimBytes more = ReceiveSome();
            if (more.empty()) {
                Fault("the connection ended before the whole init packet");
                return false;
            }
            stream.insert(stream.end(), more.begin(), more.end());
        }
        if (!std::equal(expectedInit_.begin(), expectedInit_.end(), stream.begin())) {
            Fault("the init packet differs from the expected bytes");
            return false;
        }
        stream.erase(stream.begin(), stream.begin() + static_cast<long>(expectedInit_.size()));
        return true;
    }

    void FrameClientPackets(InSimBytes& stream) {
        for (;;) {
            while (!stream.empty() && stream[0] != 0 && stream.size() >= stream[0]) {
                InSimBytes packet(stream.begin(), stream.begin() + stream[0]);
                stream.erase(stream.begin(), stream.begin() + stream[0]);
                if (!TakeClientPacket(packet)) return;
            }
            if (!stream.empty() && stream[0] == 0) {
                Fault("a packet of size 0");
                return;
            }
            InSimBytes more = ReceiveSome();
            if (more.empty()) {
                if (!stream.empty()) Fault("the connection ended inside a packet");
                return;
            }
            stream.insert(stream.end(), more.begin(), more.end());
        }
    }

    bool TakeClientPacket(const InSimBytes& packet) {
        bool closed = Read([this] { return closePackets_ > 0; });
        if (closed) {
            Fault("a packet after the close packet");
            return false;
        }
        if (packet.size() != 4 || packet[1] != 3 || packet[2] != 0 || (packet[3] != 0 && packet[3] != 2)) {
            Fault("a packet the client must not send");
            return false;
        }
        if (packet[3] == 2) {
            Note([&] { ++closePackets_; });
            return true;
        }
        bool unasked = Read([this] { return keepAliveReplies_ >= keepAlivesSent_; });
        if (unasked) Fault("a keep-alive reply without a keep-alive");
        Note([&] { ++keepAliveReplies_; });
        return true;
    }

    InSimBytes expectedInit_;
    InSimBytes reply_;
    WinsockUse library_;
    SOCKET listener_ = INVALID_SOCKET;
    SOCKET client_ = INVALID_SOCKET;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> dropped_{false};
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> faults_;
    int keepAlivesSent_ = 0;
    int keepAliveReplies_ = 0;
    int closePackets_ = 0;
    bool initChecked_ = false;
    bool clientEnded_ = false;
};
