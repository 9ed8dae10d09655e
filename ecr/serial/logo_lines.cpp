// Receipt header and footer lines of fiscal registers outside Czech: two text blocks, a line
// count and lines of 24 bytes each (9 header lines on model groups 9 to 15, else 6; 5 footer
// lines). A write that does not give every line of a block reads the block first, so the lines
// the host left out stay as the register had them.
#include <string>

#include "ecr/frame/config.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/conversions.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/serial/serial_driver.h"
#include "links/varlek/varlek.h"

namespace ecr {

namespace {

constexpr int kLineSize = 24;
constexpr int kFooterLines = 5;
constexpr int kHeaderLinesShort = 6;
constexpr int kHeaderLinesLong = 9;
constexpr int32_t kFirstGroupWithLongHeader = 9;
constexpr int32_t kLastGroupWithLongHeader = 15;

// The record names the lines by prefix and 1-based number: Up1, Up2 and on, or Down1 to Down5. The
// read code is the write code plus kReadCommand.
struct LogoBlock {
    const char* countHead;
    const char* linePrefix;
    uint8_t readCode;    // wire codes
    uint8_t writeCode;
};
constexpr LogoBlock kHeaderBlock = {"UpLines", "Up", 56 + kReadCommand, 56};
constexpr LogoBlock kFooterBlock = {"DownLines", "Down", 48 + kReadCommand, 48};

// The line count fixes the record size in both directions, 1 + 24 * lines: 217 bytes for a header
// on group 12, 145 on group 8, 121 for a footer.
int LinesOf(bool header, int32_t group) {
    if (!header) return kFooterLines;
    return group >= kFirstGroupWithLongHeader && group <= kLastGroupWithLongHeader ? kHeaderLinesLong
                                                                                   : kHeaderLinesShort;
}

}  // namespace

void CSerialDriver::WriteLogoLines() {
    WriteLogoBlock(true);
    WriteLogoBlock(false);
}

void CSerialDriver::ReadLogoLines() {
    ReadLogoBlock(true);
    ReadLogoBlock(false);
}

void CSerialDriver::WriteLogoBlock(bool header) {
    const LogoBlock& block = header ? kHeaderBlock : kFooterBlock;
    const int lines = LinesOf(header, Group());
    const int32_t size = 1 + kLineSize * lines;
    // `all` starts from the count head, so a record that gives each line but no count still causes
    // the read before the write.
    bool any = record_.FindHead(block.countHead) >= 0;
    bool all = any;
    for (int i = 1; i <= lines; ++i) {
        const bool has = record_.FindHead(block.linePrefix + std::to_string(i)) >= 0;
        any = any || has;
        all = all && has;
    }
    if (!any) return;
    pole_.Clear();
    // Must come before the record's values are put in, as the read fills the same buffer. A read
    // of the wrong length throws here, before the write job.
    if (!all) ReadLogoRecord(block.readCode, size);
    if (record_.FindHead(block.countHead) >= 0)
        pole_[0] = static_cast<uint8_t>(ToInt(record_.GetValueByName(block.countHead, false)));
    for (int i = 1; i <= lines; ++i) {
        const std::string head = block.linePrefix + std::to_string(i);
        if (record_.FindHead(head) >= 0)
            pole_.PutTextRange(1 + kLineSize * (i - 1), kLineSize * i, record_.GetValueByNameForDevice(head, false));
    }
    // Set after the optional read, which sets the override to its own read code.
    SetCommandOverride(block.writeCode);
    RunJob(0, 1, pole_.Data(), size, true);
    pole_.Clear();
}

// One head found in the record is enough to fetch the block; the count and each line are then set,
// also those whose heads were not found.
void CSerialDriver::ReadLogoBlock(bool header) {
    const LogoBlock& block = header ? kHeaderBlock : kFooterBlock;
    const int lines = LinesOf(header, Group());
    bool any = record_.FindHead(block.countHead) >= 0;
    for (int i = 1; i <= lines && !any; ++i) any = record_.FindHead(block.linePrefix + std::to_string(i)) >= 0;
    if (!any) return;
    pole_.Clear();
    ReadLogoRecord(block.readCode, 1 + kLineSize * lines);
    record_.SetValue(block.countHead, std::to_string(pole_[0]));
    for (int i = 1; i <= lines; ++i)
        record_.SetValueFromDevice(block.linePrefix + std::to_string(i),
                                     pole_.GetText(1 + kLineSize * (i - 1), kLineSize * i));
}

// Leaves the block in pole_ for the caller. The length check keeps a partial block from being
// shown as register data or written back as if whole.
void CSerialDriver::ReadLogoRecord(uint8_t wireCode, int32_t size) {
    SetCommandOverride(wireCode);
    RunJob(0, 1, pole_.Data(), size, false);
    const int32_t received = VarlekQueryValue("ReceivedBytes", 0, 0);
    if (received != size)
        throw CVexaIOExcept(kAtData, kErrWrongData,
                            "ReceivedBytes = " + std::to_string(received) + " / " + std::to_string(size), 0);
}

}  // namespace ecr
