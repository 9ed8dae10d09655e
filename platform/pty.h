#pragma once
// A pseudo-terminal pair: the emulators serve the master side while the libraries open the
// slave path as if it were a serial port. Used by the device emulators and by tests.
#include <string>

#include "platform/api.h"

namespace platform {

class PLATFORM_API PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Opens a master in raw mode and keeps a slave descriptor open so that the master does
    // not see a hang-up while no client has the slave open. Returns false on failure.
    bool Open();
    void Close();

    int MasterFd() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }

private:
    int master_ = -1;
    int keepSlave_ = -1;
    std::string slavePath_;
};

}  // namespace platform
