#pragma once
// The TCP link: a client connection to the terminal at TCP_IP:TCP_IP_PORT, or, in the server
// role, one terminal accepted on TCP_IP_PORT.
#include <atomic>
#include <memory>
#include <thread>

#include "pos/link.h"

namespace pos {

// WinSock numbers of the connect failures that reach the log as they are.
int WinsockCodeOf(int error);

class TcpLink : public PosLink {
public:
    explicit TcpLink(LinkSettings settings);
    ~TcpLink() override;
    int Open() override;
    void Close() override;
    int SendFrame(std::string_view frame) override;
    int ReceiveFrame(Bytes& frame) override;
    void ReadModemReply(Bytes& printable, int) override { printable.clear(); }
    int ServerListen(std::function<void()> onPending) override;
    void ServerStop() override;
    int ServerAccept() override;
    bool IsListening() const override { return listenFd_ >= 0; }
    std::string PeerAddress() const override { return peer_; }
    // The port actually listened on (TCP_IP_PORT, or the one the system chose for 0).
    int ListeningPort() const;

protected:
    Link* transport() override { return client_.get(); }

private:
    // Takes buffered bytes, or waits for readable bytes within timeLeft (reduced by the time
    // spent) and receives what is waiting: the count, 0 when the peer closed, negative on
    // failure (-2 no socket, else -errno; -EAGAIN when the time ran out).
    int ReceiveTimed(Millis& timeLeft, uint8_t* into, size_t count);
    int ReadBytes(size_t& position, size_t total, Millis& timeLeft, int maxRounds, bool& peerClosed);
    int WaitForStx(Millis& timeLeft);

    std::unique_ptr<FdLink> client_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread watcher_;
    std::string peer_;
    uint8_t buffer_[kMaxFrame] = {};
    // Bytes received but not yet taken: one receive call brings what is waiting (often the
    // whole frame, or more), and the frame reader takes it byte by byte or piece by piece.
    uint8_t inbox_[2 * kMaxFrame] = {};
    size_t inboxStart_ = 0, inboxEnd_ = 0;
};

}  // namespace pos
