/*
 * Opens a raw pseudo-terminal pair and holds both ends until Close, a new Open or destruction. The
 * members are set only after every step has succeeded, so a failed Open leaves the object closed.
 */
#include "platform/pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

bool MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // A blocking read waits for at least one byte, with no timeout.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace

PseudoTerminal::~PseudoTerminal() { Close(); }

bool PseudoTerminal::Open() {
    Close();
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return false;
    // ptsname_r fills this local buffer, whereas ptsname would share a static one between threads.
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        return false;
    }
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        ::close(master);
        return false;
    }
    // Both sides raw: no echo, no line editing, no CR/LF translation, all 8 bits through.
    if (!MakeRaw(slave) || !MakeRaw(master)) {
        ::close(slave);
        ::close(master);
        return false;
    }
    master_ = master;
    keepSlave_ = slave;
    slavePath_ = name;
    return true;
}

void PseudoTerminal::Close() {
    if (keepSlave_ >= 0) ::close(keepSlave_);
    if (master_ >= 0) ::close(master_);
    // Resetting to -1 makes a repeated Close harmless, including the destructor's.
    keepSlave_ = -1;
    master_ = -1;
    slavePath_.clear();
}

}  // namespace platform
