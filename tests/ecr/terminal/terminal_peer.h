#pragma once
// The emulated terminal on the far side of a real link: the master of a pseudo-terminal
// (the register library opens the slave as "COM7" through COM7_DEVICE) or a loopback TCP
// port (the terminal link connects as client). Each serves on a thread of its own.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "devices/pos_terminal/pos_terminal.h"
#include "ecr.h"
#include "platform/pty.h"
#include "support/loopback_server.h"
#include "pos/link.h"

namespace terminaltest {

enum class Link { Pty, Tcp };

inline const char* LinkName(Link link) { return link == Link::Pty ? "Pty" : "Tcp"; }

class TerminalPeer {
public:
    explicit TerminalPeer(Link link, posemu::TerminalOptions options = {})
        : terminal(std::move(options)), link_(link) {
        if (link == Link::Pty) StartPty();
        else tcp_ = std::make_unique<testsupport::LoopbackServer>([this](int fd) {
            pos::FdLink connection(fd);
            terminal.Serve(connection);
        });
    }
    ~TerminalPeer() {
        stop_ = true;
        terminal.Stop();
        if (thread_.joinable()) thread_.join();
        tcp_.reset();
    }
    TerminalPeer(const TerminalPeer&) = delete;
    TerminalPeer& operator=(const TerminalPeer&) = delete;

    // Points the register library (and through it the terminal link) at this terminal, with
    // short time-outs so that a silent terminal is found out quickly.
    void Configure() const {
        if (link_ == Link::Pty) {
            ::setenv("COM7_DEVICE", pty_.SlavePath().c_str(), 1);
            ECR_ConfigSet("COM_LPT_TCP", "0");
            ECR_ConfigSet("COM_PORT", "COM7");
        } else {
            ECR_ConfigSet("COM_LPT_TCP", "2");
            ECR_ConfigSet("TCP_IP", "127.0.0.1");
            ECR_ConfigSet("TCP_IP_PORT", std::to_string(tcp_->Port()).c_str());
        }
        ECR_ConfigSet("TIMEOUT", "400");
        ECR_ConfigSet("RETRY", "2");
    }

    posemu::PosTerminal terminal;

private:
    void StartPty() {
        pty_.Open();
        ptyLink_ = std::make_unique<pos::FdLink>(::dup(pty_.MasterFd()));
        thread_ = std::thread([this] {
            while (!stop_) {
                terminal.Serve(*ptyLink_);
                if (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    Link link_;
    platform::PseudoTerminal pty_;
    std::unique_ptr<pos::FdLink> ptyLink_;
    std::unique_ptr<testsupport::LoopbackServer> tcp_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace terminaltest
