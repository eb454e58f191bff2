// The update check of the real main window under Wine, against an HTTP server of the test's
// own on loopback: what each answer leads to (the offer with its text, the beta line, nothing),
// an answer that arrives in pieces, the request with the registered devices, the gating by a
// connected game, a full-screen window and the registry value, the failures and the time-out,
// and the user's two answers to the offer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/main_loop.h"
#include "app/resource_ids.h"
#include "tests/app/shell_fixture.h"
#include "tests/games/udp_loopback.h"

namespace {

// One connection at a time: reads the request and answers with the pieces, each sent on its
// own after a pause, as one body of known length or as the chunks of a chunked body; or
// answers nothing at all.
struct HttpServer {
    WinsockUse library;
    SOCKET listener = INVALID_SOCKET;
    uint16_t port = 0;
    std::vector<std::string> pieces;
    bool chunked = false;
    bool silent = false;  // accepts and never answers
    std::string request;  // the last request line
    std::thread thread;
    std::atomic<bool> stop{false};

    HttpServer() {
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = LoopbackAddress(0);
        bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        listen(listener, 4);
        int size = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        thread = std::thread([this] { Serve(); });
    }
    ~HttpServer() {
        stop = true;
        closesocket(listener);
        thread.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

    void Serve() {
        while (!stop) {
            SOCKET peer = accept(listener, nullptr, nullptr);
            if (peer == INVALID_SOCKET) return;
            std::string received;
            char buffer[1024];
            // Up to the end of the request's head; anything that is no request (a TLS hello)
            // is answered at once.
            auto complete = [&] {
                return !received.empty() &&
                       (received.rfind("GET ", 0) != 0 || received.find("\r\n\r\n") != std::string::npos);
            };
            while (!complete()) {
                int got = recv(peer, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                received.append(buffer, static_cast<size_t>(got));
            }
            request = received.substr(0, received.find("\r\n"));
            if (silent) {
                while (!stop && recv(peer, buffer, sizeof buffer, 0) > 0) {
                }
            } else {
                Answer(peer);
            }
            closesocket(peer);
        }
    }

    void Send(SOCKET peer, const std::string& bytes) {
        send(peer, bytes.data(), static_cast<int>(bytes.size()), 0);
        Sleep(30);  // so that each piece arrives on its own
    }

    void Answer(SOCKET peer) {
        std::string body;
        for (const std::string& piece : pieces) body += piece;
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
        head += chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        Send(peer, head);
        for (const std::string& piece : pieces) {
            char size[16];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            Send(peer, chunked ? size + piece + "\r\n" : piece);
        }
        if (chunked) Send(peer, "0\r\n\r\n");
    }
};

// Stands in for the user: answers the offer when it appears, and notes its text.
struct User {
    int answer;
    std::atomic<bool> done{false};
    std::string offer;
    std::thread thread;

    explicit User(int answerGiven) : answer(answerGiven) {
        thread = std::thread([this] {
            while (!done) {
                if (HWND box = FindWindowA("#32770", "Autoupdater")) {
                    char text[512] = "";
                    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
                    offer = text;
                    PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
                    return;
                }
                Sleep(5);
            }
        });
    }
    // Call once the check has returned.
    std::string Offer() {
        done = true;
        thread.join();
        return offer;
    }
};

std::string OfferText(const char* version) {
    return std::string("There is a new version of Vornelux available: ") + version +
           "\n\r\n\rPress OK to download the update now.\n\rPress Cancel to update later.                        "
           "\n\r\n\rIf you choose OK the program will exit allowing you to install the new version immediately.";
}

struct UpdateCheckWindow : ShellTest {
    HttpServer server;

    void SetUp() override {
        ShellTest::SetUp();
        SetEnvironmentVariableA("NO_PROXY", "127.0.0.1");
        SetUpdateHostForTests(server.Url().c_str());
        CreateKey(settingsKey);
        SetAutoupdate(1);
        ASSERT_TRUE(Start());
    }
    void SetAutoupdate(DWORD value) {
        ASSERT_EQ(RegSetKeyValueA(HKEY_CURRENT_USER, settingsKey.c_str(), "Autoupdate", REG_DWORD, &value, sizeof value),
                  ERROR_SUCCESS);
    }
    // The check's own lines since the log was opened.
    static std::vector<std::string> CheckLines() {
        std::vector<std::string> lines;
        for (const std::string& line : LoggedSinceOpen())
            if (line.find("Autoupdater") != std::string::npos) lines.push_back(line);
        return lines;
    }
    // One check with the user answering `answer`; the offer's text, empty when none showed.
    std::string Check(int answer = IDCANCEL) {
        ResetLogForTests();
        OpenLog(9);
        User user(answer);
        CheckForUpdate();
        return user.Offer();
    }
};

constexpr const char* BetaLine = "0: Autoupdater: Running beta version.";
constexpr const char* CancelLine = "0: Autoupdater: Newer version is available, cancelled upon user request.";
constexpr const char* FailedLine = "0: Autoupdater: Failed to check for new version.";

TEST_F(UpdateCheckWindow, WhatEachAnswerLeadsTo) {
    struct Case {
        std::vector<std::string> pieces;
        bool chunked;
        const char* offered;  // the version the offer names; null: no offer
        std::vector<std::string> lines;
    } cases[] = {
        {{"2.6h"}, false, "2.6h", {CancelLine}},
        {{"2.6g"}, false, nullptr, {BetaLine}},
        {{""}, false, nullptr, {}},  // no body: nothing to compare
        {{"<html><body>Not Found</body></html>"}, false, nullptr, {BetaLine}},
        {{"3.0a"}, false, "3.0a", {CancelLine}},
        {{"2.10a"}, false, "2.10g", {CancelLine}},
        // The start of the body, however it is cut: the second chunk's start is no version.
        {{"2.", "6h"}, true, "2.6h", {CancelLine}},
        {{"2.6", "g9.9z"}, true, nullptr, {BetaLine}},
        {{"2", ".6h and the rest"}, false, "2.6h", {CancelLine}},
    };
    for (const Case& c : cases) {
        server.pieces = c.pieces;
        server.chunked = c.chunked;
        UpdatePrompted = 0;
        const std::string offer = Check(IDCANCEL);
        EXPECT_EQ(offer, c.offered ? OfferText(c.offered) : "") << c.pieces.front();
        EXPECT_EQ(CheckLines(), c.lines) << c.pieces.front();
    }
    EXPECT_TRUE(JournalOf("open").empty()) << "every offer was cancelled";
    EXPECT_TRUE(JournalOf("end process").empty());
}

TEST_F(UpdateCheckWindow, TheOfferComesOncePerRun) {
    server.pieces = {"2.6h"};
    EXPECT_EQ(Check(IDCANCEL), OfferText("2.6h"));
    EXPECT_EQ(Check(IDOK), "");
    EXPECT_EQ(CheckLines(), std::vector<std::string>{}) << "no line for an offer already made";
    EXPECT_TRUE(IsWindow(MainWindow));
}

TEST_F(UpdateCheckWindow, AcceptingOpensTheDownloadPageAndEndsTheProgram) {
    server.pieces = {"2.6h"};
    ClearJournal();
    EXPECT_EQ(Check(IDOK), OfferText("2.6h"));
    std::vector<std::string> entries = Journal();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), "open https://www.vornelux.example/download/latest");
    EXPECT_EQ(entries.back(), "end process 0") << "the exit path ran";
    EXPECT_FALSE(IsWindowVisible(MainWindow));
}

TEST_F(UpdateCheckWindow, TheRequestNamesTheVersionAndTheDevices) {
    ASSERT_TRUE(Register(3588, "A1"));
    ASSERT_TRUE(Register(1, "B2"));
    ASSERT_TRUE(Register(1732, "C3"));
    server.pieces = {"2.6g"};
    Check();
    EXPECT_EQ(server.request, "GET /vorneluxversion?v=2.6g&d[]=0x0e04&d[]=0x0001&d[]=0x06c4 HTTP/1.1");
}

TEST_F(UpdateCheckWindow, NoOfferWhileAGameIsConnectedOrAWindowCoversTheScreen) {
    server.pieces = {"3.0a"};
    ActiveGame = GameTable[1];
    EXPECT_EQ(Check(), "");
    EXPECT_EQ(CheckLines(), std::vector<std::string>{}) << "nothing shown, nothing logged";
    ActiveGame = GameTable[0];

    HWND cover = CreateWindowExA(WS_EX_TOPMOST, "Static", "game", WS_POPUP | WS_VISIBLE, 0, 0,
                                 GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                 nullptr, nullptr);
    SetForegroundWindow(cover);
    EXPECT_EQ(GetForegroundWindow(), cover);
    EXPECT_EQ(Check(), "");
    EXPECT_EQ(CheckLines(), std::vector<std::string>{});
    DestroyWindow(cover);
    EXPECT_EQ(Check(), OfferText("3.0a")) << "a later check may offer it";
}

TEST_F(UpdateCheckWindow, NoOfferUnlessTheRegistryAllowsIt) {
    server.pieces = {"3.0a"};
    SetAutoupdate(0);
    EXPECT_EQ(Check(), "");
    EXPECT_EQ(CheckLines(), std::vector<std::string>{});
    RegDeleteKeyValueA(HKEY_CURRENT_USER, settingsKey.c_str(), "Autoupdate");
    EXPECT_EQ(Check(), "");
    EXPECT_EQ(CheckLines(), std::vector<std::string>{"3: Autoupdater: Can't read reg or value missing"});
    DeleteScratchKeys();
    EXPECT_EQ(Check(), "");
    EXPECT_EQ(CheckLines(), std::vector<std::string>{"3: Autoupdater: Can't open reg"});
    EXPECT_EQ(UpdatePrompted, 0);
}

TEST_F(UpdateCheckWindow, FailuresAreLoggedAndOfferNothing) {
    uint16_t closed = FreeLoopbackPort();
    std::string refused = "http://127.0.0.1:" + std::to_string(closed);
    SetUpdateHostForTests(refused.c_str());
    EXPECT_EQ(Check(), "");
    EXPECT_EQ(CheckLines(), std::vector<std::string>{FailedLine});

    // TLS to a server that speaks none: the transfer fails, nothing falls back to plain HTTP.
    std::string https = "https://127.0.0.1:" + std::to_string(server.port);
    SetUpdateHostForTests(https.c_str());
    server.pieces = {"3.0a"};
    EXPECT_EQ(Check(), "");
    EXPECT_EQ(CheckLines(), std::vector<std::string>{FailedLine});
}

TEST_F(UpdateCheckWindow, AServerThatNeverAnswersTimesOut) {
    server.silent = true;
    DWORD started = GetTickCount();
    EXPECT_EQ(Check(), "");
    DWORD took = GetTickCount() - started;
    EXPECT_EQ(CheckLines(), std::vector<std::string>{FailedLine});
    EXPECT_GE(took, 3900u);
    EXPECT_LT(took, 15000u);
}

TEST_F(UpdateCheckWindow, TheHelpMenuAndTimerOneCheck) {
    ShellCalls calls = RecordingShellCalls;
    calls.CheckForUpdate = CheckForUpdate;
    SetShellCalls(&calls);
    server.pieces = {"2.6g"};
    ResetLogForTests();
    OpenLog(9);
    SendMessageA(MainWindow, WM_MENUCOMMAND, 0, reinterpret_cast<LPARAM>(GetSubMenu(GetMenu(MainWindow), 3)));
    Tick(TimerUpdateCheck);
    EXPECT_EQ(CheckLines(), (std::vector<std::string>{BetaLine, BetaLine}));
    SetShellCalls(&RecordingShellCalls);
}

}  // namespace
