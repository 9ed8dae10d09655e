#pragma once
// A scripted terminal for the export tests: it listens on loopback TCP (or serves a pty
// master), records every frame the library sends and answers each with the frames a script
// gives (none: silence). Frames are built and read here independently of the library, so
// the tests check the wire bytes against a second implementation.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace apitest {

struct Frame {
    uint8_t type = 0;
    int seq = -1;             // -1: the frame carries no sequence byte
    std::string payload;
    std::string raw;
};

// Field encodings.
std::string Val(const std::string& text);
std::string Name(const std::string& text);
std::vector<std::string> Values(std::string payload);

// A frame with the default addresses (999, 1); seq < 0 for none. Padded like the library.
std::string MakeFrame(uint8_t type, const std::string& payload, int seq = -1);
std::string Ack(int code, int seq = -1);
std::string Eot(int seq = -1);
std::string Var(const std::vector<std::string>& values, int seq = -1);
std::string Err(int code, const std::string& text1, const std::string& text2, int seq = -1);
std::string Hex(const std::string& bytes);
std::string Unhex(const std::string& hex);   // "02 05 00" -> bytes

using Script = std::function<std::vector<std::string>(const Frame& frame, int index)>;

class Peer {
public:
    Peer() = default;
    ~Peer();

    // Listens on 127.0.0.1 at a free port and serves connections one after another.
    void ListenTcp(Script script);
    int Port() const { return port_; }
    // Serves the master side of a new pseudo-terminal; the library opens SlavePath().
    void ServePty(Script script);
    const std::string& SlavePath() const { return slave_; }
    // Connects to a server at `port` and plays `packets` (raw frames), reading one answer
    // after each.
    void ConnectAndPlay(int port, std::vector<std::string> packets);

    std::vector<Frame> Frames();
    // The frames once `count` have arrived, or after `timeoutMs`.
    std::vector<Frame> WaitFrames(size_t count, int timeoutMs = 1000);
    int Connections() const { return connections_; }
    void Stop();

private:
    void ServeFd(int fd, const Script& script);

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::vector<Frame> frames_;
    int listenFd_ = -1;
    int port_ = 0;
    int master_ = -1;
    int keepSlave_ = -1;
    std::string slave_;
};

// Reads one frame from fd within `timeoutMs`; false when none came.
bool ReadFrame(int fd, Frame& frame, int timeoutMs);

}  // namespace apitest
