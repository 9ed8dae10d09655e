#pragma once
// The fourth-family driver: POS terminals reached through the terminal link library
// (libpos.so), bound to family 4 by the library's binding file. Every step of a terminal row
// goes on to the terminal link through CTerminalExchange: configuration keys and tables become
// its settings and jobs, heads and values pass one by one, the tables the terminal keeps in
// another form are reshaped on their way, and journals and receipts come back as lines.
// Configuration, clearing, the terminal link's data and logs reach it whatever the family.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ecr/terminal/terminal_exchange.h"
#include "ecr/terminal/terminal_frame_tables.h"
#include "ecr/terminal/terminal_port.h"
#include "ecr/frame/family_driver.h"
#include "ecr/frame/frame_objects.h"

namespace ecr {


class CTerminalDriver : public IFamilyDriver {
public:
    explicit CTerminalDriver(const FrameObjects& frame);
    ~CTerminalDriver() override;
    CTerminalDriver(const CTerminalDriver&) = delete;
    CTerminalDriver& operator=(const CTerminalDriver&) = delete;

    // 34000 accepted, 1 read back different, 0 not accepted.
    int ConfigSet(const std::string& name, const std::string& value) override;
    std::string ConfigGet(const std::string& name) override;

    // The family's tables (terminal_frame_tables.h): reached over TCP/IP as well, PLUs without
    // barcodes, settings of its own under the library's names.
    std::span<const ValueRule> ValueRules() const override { return TerminalValueRules(); }
    HeadsColumn CatalogueHeads() const override { return kTerminalCatalogueHeads; }
    std::span<const ErrorLevel> ErrorLevels() const override { return TerminalErrorLevels(); }
    FamilyTexts ErrorTextKind() const override { return FamilyTexts::Device; }
    bool ReachedOverTcp() const override { return true; }
    bool TakesPluBarcode() const override { return false; }
    bool KeepsOwnSettings() const override { return true; }

    // The terminal link opens and closes its link itself, per exchange.
    bool OpenLink(uint8_t, uint32_t) override { return true; }
    bool IsLinkOpen() const override { return true; }
    void CloseLink() override;
    void Abort() override;
    void Clear() override;
    // JOB_ONLY for the clearing tables, then the job and its default heads.
    bool BeginAction(int32_t tableId, int32_t type) override;
    // A send of a job-only table (JOB_ONLY "1") receives; any other sends.
    void Send() override;
    void Update() override;
    // Journals and receipts are handed out one line per receive from the same data.
    bool KeepsDataOnReceive(int32_t tableId) const override;
    void StartReceive() override;
    bool IsFinished() override;

    void HeadAdd(const std::string& heads) override;
    int32_t HeadCount() override;
    std::optional<std::string> HeadGet(int32_t index) override;
    void HeadRemoveAll() override;
    void DataAdd(const std::string& value) override;
    // The larger of the terminal family's value count and the record's head count.
    int32_t DataCount() override;
    std::optional<std::string> DataGet(int32_t index) override;
    void DataHeadSet(const std::string& head, const std::string& value) override;
    void DataRemoveAll() override;
    // The host's range: to the terminal link now, and kept for the next receive.
    void IndexFieldSet(const std::string& from, const std::string& to) override;
    void IndexFieldRemoveAll() override;
    std::optional<std::string> GetIndex() override;
    int32_t ErrorCode() override;
    std::string ErrorText(int32_t code) override;
    void DeleteLogs() override;

    // The modem on the terminal's side of the line (MODEM_ECR_YN): the terminal link dials,
    // hangs up and keeps the call's state itself.
    int32_t RegisterModemDial(const std::string& phone) override;
    int RegisterModemHangUp() override;
    bool RegisterModemConnected() const override;

    CIndexRanges& Ranges() { return exchange_.Ranges(); }

private:
    CEcrRecord& record_;
    std::unique_ptr<ITerminalPort> port_;
    CTerminalExchange exchange_;
};

}  // namespace ecr
