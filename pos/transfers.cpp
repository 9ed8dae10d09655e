/*
 * Moves a logo or a memory image between a file and the terminal over one Session. A transfer
 * opens the link if the session is closed, then repeats SendAndWait and the handling of the reply,
 * and reports through the log's last error, into which a terminal error kept by the session is
 * copied first. A received logo is collected in a CBMP and saved only after an exchange without
 * error, while image data goes to disk through CImageFile as each field arrives, so a broken image
 * transfer leaves the part received so far.
 */
#include "pos/transfers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "pos/bmp/cbmp.h"
#include "pos/record_fields.h"
#include "pos/settings.h"

namespace pos {
namespace {

// The totals the progress messages announce for the two receives.
constexpr intptr_t kLogoReceiveTotal = 336;
constexpr intptr_t kImageReceiveTotal = 1181;
// A logo send packet carries row 0 alone, then six rows each.
constexpr int kRowsPerPacket = 6;

// An exchange already under way keeps its link and only gets the ACK built. When the link cannot
// be opened no ACK is built, and the callers go by the log's last error.
void StartReceive(Session& session) {
    if (session.state == kStateClosed) {
        if (session.OpenLink(true) != 0) return;
        session.BeginExchange();
    }
    session.BuildAck(4);
}

// The terminal ended the transfer with ACK 4: EOT both ways, then the link goes.
void EndOnAck4(Session& session) {
    session.BuildEot();
    session.SendAndWait(kExpectEot);
    session.CloseLink();
}

}  // namespace

CImageFile::~CImageFile() { Close(); }

// Any file still open is closed first, so one object holds at most one descriptor. fd_ is set only
// once the lock is held; after a failure it stays -1 and Write refuses.
bool CImageFile::Open(const std::string& name) {
    Close();
    name_ = name;
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        lastError_ = std::strerror(errno);
        return false;
    }
    // Others may read the image while it grows, but nobody else writes it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        lastError_ = std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

// Returns true only when all the bytes were taken and synced. lastError_ is set only while empty,
// so a later failure cannot hide the one that caused it.
bool CImageFile::Write(const uint8_t* bytes, size_t count) {
    if (fd_ < 0) {
        if (lastError_.empty()) lastError_ = "File not opened!";
        return false;
    }
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done. An interrupted call is
    // repeated, and a result of 0 counts as an I/O error, since otherwise the loop might never
    // end.
    while (done < count) {
        const ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (lastError_.empty()) lastError_ = std::strerror(n < 0 ? errno : EIO);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // EINVAL means the target does not support syncing, as with a pipe or a device, and is no
    // failure of the data.
    if (::fdatasync(fd_) != 0 && errno != EINVAL) {
        if (lastError_.empty()) lastError_ = std::strerror(errno);
        return false;
    }
    return true;
}

bool CImageFile::WriteHexLine(const std::string& text) {
    // The division drops an odd last character: "0AFF1" gives the two bytes 0A and FF.
    std::vector<uint8_t> bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = CBMP::HexToByte(std::string_view(text).substr(2 * i, 2));
    return Write(bytes.data(), bytes.size());
}

void CImageFile::Close() {
    if (fd_ < 0) return;
    // close can report a write error that was held back until now, so its result counts as a
    // failure too.
    if (::close(fd_) != 0 && lastError_.empty()) lastError_ = std::strerror(errno);
    fd_ = -1;
}

// The bitmap is loaded before the link is touched, so an unreadable file costs no exchange with
// the terminal.
int SendLogo(Session& session, CPosLog& log, const std::string& fileName) {
    CBMP bmp;
    if (!bmp.Load(fileName)) {
        log.SetLastError(kErrLogoFile);
        return kErrLogoFile;
    }
    if (session.state == kStateClosed) {
        if (session.OpenLink(true) != 0) return log.LastError();
        session.BeginExchange();
    }
    if (log.LastError() != 0 || session.state == kStateTerminalError) {
        if (session.state == kStateTerminalError) log.SetLastError(session.keptError);
        return log.LastError();
    }
    const int rows = bmp.Height();
    session.NotifyHost(kProgressTotal, rows);
    session.toSend.clear();
    session.cursor = 0;
    bool allSent = true;
    for (int i = 0; i < rows; ++i) {
        AddData(session, PosConfig(), std::to_string(i), false);
        AddData(session, PosConfig(), bmp.GetRowHex(i), false);
        // With 10 rows the packets go out after rows 0, 6 and 9, carrying row 0, rows 1 to 6 and
        // rows 7 to 9. The second condition sends the incomplete last group.
        if (i % kRowsPerPacket == 0 || i == rows - 1) {
            session.typeSent = kVar;
            session.SendAndWait(kExpectAck);
            session.toSend.clear();
            session.cursor = 0;
            ++session.packetCounter;
            if (log.LastError() != 0 || session.state == kStateTerminalError) {
                allSent = false;
                break;
            }
        }
        session.NotifyHost(kProgressStep, 0);
    }
    // After a failed packet the EOT is left out.
    if (allSent) {
        session.BuildEot();
        session.SendAndWait(kExpectEot);
    }
    if (session.state == kStateTerminalError) log.SetLastError(session.keptError);
    return log.LastError();
}

int ReceiveLogo(Session& session, CPosLog& log, const std::string& fileName) {
    StartReceive(session);
    if (log.LastError() == 0) session.NotifyHost(kProgressTotal, kLogoReceiveTotal);
    CBMP bmp;
    while (!session.IsFinished()) {
        session.SendAndWait(kNoCheck);
        if (session.state == kStateTerminalError) log.SetLastError(session.keptError);
        if (log.LastError() != 0) return log.LastError();   // nothing is saved
        if (session.ackCode == kAckEnd && session.typeReceived == kAck) {
            EndOnAck4(session);
            break;
        }
        // The fields come in pairs, number then pixels. The number is taken only to move past it,
        // so rows are added in order of arrival.
        while (HasValueField(session.received)) {
            TakeField(session.received, kValueOpen, kValueClose);   // the row number
            bmp.AddRowHex(TakeField(session.received, kValueOpen, kValueClose));
            session.NotifyHost(kProgressStep, 0);
        }
        session.BuildAck(0);
    }
    if (log.LastError() != 0) return log.LastError();
    // A logo that arrived but cannot be kept is a failure the host must see.
    if (!bmp.SaveRowsHex(fileName)) log.SetLastError(kErrLogoFile);
    return log.LastError();
}

int ReceiveImage(Session& session, CPosLog& log, const std::string& fileName) {
    // Refuse before the exchange when the image could not be kept: the terminal's memory
    // would otherwise be read and lost.
    CImageFile image;
    if (!image.Open(fileName)) {
        SetErrorDetail(kErrBinFile, " (" + image.LastError() + ")");
        log.SetLastError(kErrBinFile);
        return kErrBinFile;
    }
    StartReceive(session);
    if (log.LastError() == 0) session.NotifyHost(kProgressTotal, kImageReceiveTotal);
    while (!session.IsFinished()) {
        session.SendAndWait(kNoCheck);
        if (session.state == kStateTerminalError) log.SetLastError(session.keptError);
        if (log.LastError() != 0) break;
        if (session.ackCode == kAckEnd && session.typeReceived == kAck) {
            EndOnAck4(session);
            break;
        }
        while (HasValueField(session.received)) {
            // A failed write does not stop the exchange. The image keeps the error text, which is
            // looked at after the loop.
            image.WriteHexLine(TakeField(session.received, kValueOpen, kValueClose));
            session.NotifyHost(kProgressStep, 0, true);
        }
        session.BuildAck(0);
    }
    // Closing comes before the check because close itself may record a failure. An error of the
    // exchange takes precedence over one of the file.
    image.Close();
    if (log.LastError() == 0 && image.Failed()) {
        SetErrorDetail(kErrBinFile, " (" + image.LastError() + ")");
        log.SetLastError(kErrBinFile);
    }
    return log.LastError();
}

}  // namespace pos
