// One session per process, and hosts that call it from more than one place at a time: a
// second thread that closes or clears while a send runs waits for the send to end, and a
// close or clear from the host's own pump in the middle of an exchange is refused. Either
// way the link of the running exchange is never pulled from under it (the sanitiser build
// runs these too).
#include <atomic>
#include <chrono>
#include <thread>

#include "api_fixture.h"
#include "host_window.h"
#include "platform/messages.h"

using namespace apitest;

namespace {

bool TypesSeen(const std::vector<Frame>& frames, const std::vector<int>& types) {
    std::vector<int> seen;
    for (const auto& f : frames) seen.push_back(f.type);
    return seen == types;
}

}  // namespace

TEST_F(PosApi, CloseAndClearFromAnotherThreadWaitForTheRunningSend) {
    for (const char* kind : {"serial", "tcp"}) {
        Peer peer;
        if (std::string(kind) == "serial") {
            peer.ServePty(Agreeable());
            POS_ConfigSet("COM_LPT_TCP", "0");
            POS_ConfigSet("COM_PORT", peer.SlavePath().c_str());
            POS_ConfigSet("TIMEOUT", "500");
            POS_ConfigSet("RETRY", "1");
        } else {
            peer.ListenTcp(Agreeable());
            UseTcp(peer);
        }
        POS_SetJob(10, 0);
        POS_HeadRemoveAll();
        POS_HeadAdd("PLU_ID");

        std::atomic<bool> stop{false};
        std::atomic<int> closes{0};
        std::thread closer([&] {
            while (!stop) {
                POS_Close();
                POS_Clear();
                ++closes;
            }
        });
        int sends = 0, failures = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < until) {
            POS_SetData("1");
            if (POS_Send() != 0) ++failures;
            ++sends;
        }
        stop = true;
        closer.join();
        POS_Close();
        // Every send ran whole: the other thread's close came before or after it, never inside.
        EXPECT_EQ(failures, 0) << kind << ": " << sends << " sends";
        EXPECT_GT(sends, 3) << kind;
        EXPECT_GT(closes.load(), 3) << kind;
    }
}

namespace {

// A host whose pump, while the library waits for the terminal, tries to end the exchange.
struct ImpatientHost {
    static void Pump(void* self) {
        auto* host = static_cast<ImpatientHost*>(self);
        if (host->done) return;
        host->done = true;
        POS_Close();
        host->clearResult = POS_Clear();
    }
    bool done = false;
    int clearResult = -1;
};

}  // namespace

TEST_F(PosApi, CloseOrClearFromTheHostsPumpDuringAnExchangeIsRefused) {
    Peer peer;
    peer.ListenTcp(Agreeable());
    UseTcp(peer);
    POS_SetJob(10, 0);
    POS_HeadAdd("PLU_ID");
    POS_SetData("1");
    ImpatientHost host;
    platform::SetPumpHook(&ImpatientHost::Pump, &host);
    EXPECT_EQ(POS_Send(), 0);
    platform::SetPumpHook(nullptr, nullptr);
    EXPECT_TRUE(host.done);
    EXPECT_EQ(host.clearResult, 10);   // "Impossible communication": the exchange keeps going
    EXPECT_TRUE(TypesSeen(peer.WaitFrames(4), {5, 15, 24, 25}));
    // Outside the exchange both work as always.
    POS_Close();
    EXPECT_TRUE(TypesSeen(peer.WaitFrames(5), {5, 15, 24, 25, 4}));
    EXPECT_EQ(POS_Clear(), 0);
    EXPECT_NE(DayLog().find("POS_Close refused"), std::string::npos) << DayLog();
}

namespace {

// A host whose pump hook breaks the exchange once it has waited long enough.
struct BreakingHost {
    static void Pump(void* self) {
        auto* host = static_cast<BreakingHost*>(self);
        if (!host->broken && std::chrono::steady_clock::now() >= host->at) {
            host->broken = true;
            POS_Break();
        }
    }
    std::chrono::steady_clock::time_point at;
    bool broken = false;
};

}  // namespace

// A terminal that never answers, a TIMEOUT far longer than the host will wait: a break from
// the host's pump hook or from another thread ends the waiting read at once, the library
// sends BRK (which the terminal acknowledges) and the exchange's function returns 16. A receive
// broken in its first wait has closed its link by then and sends nothing more.
TEST_F(PosApi, BreakCutsTheWaitingReadShort) {
    using Clock = std::chrono::steady_clock;
    const auto answersOnlyBreak = [](const Frame& f, int) -> std::vector<std::string> {
        if (f.type == 21) return {Ack(0)};
        return {};
    };
    for (const char* kind : {"serial", "tcp"}) {
        for (const char* way : {"pump hook", "another thread"}) {
            Peer peer;
            if (std::string(kind) == "serial") {
                peer.ServePty(answersOnlyBreak);
                POS_ConfigSet("COM_LPT_TCP", "0");
                POS_ConfigSet("COM_PORT", peer.SlavePath().c_str());
            } else {
                peer.ListenTcp(answersOnlyBreak);
                UseTcp(peer);
            }
            POS_ConfigSet("TIMEOUT", "5000");
            POS_ConfigSet("RETRY", "3");
            POS_SetJob(10, 0);
            POS_HeadRemoveAll();
            POS_HeadAdd("PLU_ID");
            POS_SetData("1");
            const auto start = Clock::now();
            BreakingHost host{start + std::chrono::milliseconds(200)};
            std::thread breaker;
            if (std::string(way) == "pump hook") {
                HOST_SetPumpHook(&BreakingHost::Pump, &host);
            } else {
                breaker = std::thread([&] {
                    std::this_thread::sleep_until(host.at);
                    POS_Break();
                });
            }
            const int result = POS_Send();
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            HOST_SetPumpHook(nullptr, nullptr);
            if (breaker.joinable()) breaker.join();
            EXPECT_EQ(result, 16) << kind << ", " << way;
            EXPECT_EQ(POS_ErrorCode(), 16) << kind << ", " << way;
            EXPECT_LT(took.count(), 2000) << kind << ", " << way;
            std::string types;
            for (const auto& f : peer.WaitFrames(2)) types += std::to_string(f.type) + " ";
            EXPECT_EQ(types, "5 21 ") << kind << ", " << way << "\n" << DayLog();
            POS_Close();
            POS_Clear();

            // The same break during a receive.
            host = BreakingHost{Clock::now() + std::chrono::milliseconds(200)};
            if (std::string(way) == "pump hook") {
                HOST_SetPumpHook(&BreakingHost::Pump, &host);
            } else {
                breaker = std::thread([&] {
                    std::this_thread::sleep_until(host.at);
                    POS_Break();
                });
            }
            const auto receiveStart = Clock::now();
            EXPECT_EQ(POS_Receive(), 16) << kind << ", " << way;
            const auto receiveTook = Clock::now() - receiveStart;
            HOST_SetPumpHook(nullptr, nullptr);
            if (breaker.joinable()) breaker.join();
            EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(receiveTook).count(), 2000);
            EXPECT_EQ(POS_ErrorCode(), 16) << kind << ", " << way;
            EXPECT_EQ(DayLog().find("Can't write to port"), std::string::npos) << DayLog();
            POS_Close();
            POS_Clear();
        }
    }
}
