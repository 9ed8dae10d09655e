#pragma once
// The fourth-family driver: POS terminals reached through the terminal link library
// (libpos.so), bound to family 4 by the library's binding file. Configuration, clearing, logs,
// the terminal's error state and the end of an exchange go to that library for every family
// as the exports need them. The job steps (heads, values, send and receive with the terminal's
// table transforms) come with the terminal family's work: until then they fail with error 78
// ("this action is unsupported").
#include <cstdint>
#include <optional>
#include <string>

#include "ecr/frame/family_driver.h"
#include "ecr/frame/index_ranges.h"

namespace ecr {

class CEcrConfig;

class CTerminalLink : public IFamilyDriver {
public:
    explicit CTerminalLink(const CEcrConfig& config);
    ~CTerminalLink() override;
    CTerminalLink(const CTerminalLink&) = delete;
    CTerminalLink& operator=(const CTerminalLink&) = delete;

    // 34000 accepted, 1 read back different, 0 not accepted.
    int ConfigSet(const std::string& name, const std::string& value) override;
    std::string ConfigGet(const std::string& name) override;

    // The terminal link opens per job: its link counts as open.
    bool OpenLink(uint8_t, uint32_t) override { return true; }
    bool IsLinkOpen() const override { return true; }
    void CloseLink() override;
    void Abort() override;
    void Clear() override;
    // JOB_ONLY for the clearing tables, then the job and its default heads.
    bool BeginAction(int32_t tableId, int32_t type) override;
    void SetJob(int32_t tableId, int32_t type);
    void ResetHeads();
    // A send of a job-only table (JOB_ONLY "1") receives; any other sends.
    void Send() override;
    void Update() override { SendJob(); }
    // Journals and receipts arrive over several calls into the same data.
    bool KeepsDataOnReceive(int32_t tableId) const override;
    void StartReceive() override { ReceiveJob(); }
    bool IsFinished() override;

    void HeadAdd(const std::string& heads) override;
    int32_t HeadCount() override;
    std::optional<std::string> HeadGet(int32_t index) override;
    void HeadRemoveAll() override;
    void DataAdd(const std::string& value) override;
    // The larger of the terminal's value count and the record's head count.
    int32_t DataCount() override;
    std::optional<std::string> DataGet(int32_t index) override;
    void DataHeadSet(const std::string& head, const std::string& value) override;
    void DataRemoveAll() override;
    void IndexFieldSet(const std::string& from, const std::string& to) override;
    void IndexFieldRemoveAll() override;
    std::optional<std::string> GetIndex() override;
    int32_t ErrorCode() override;
    std::string ErrorText(int32_t code) override;
    void DeleteLogs() override;

    CIndexRanges& Ranges() { return ranges_; }

private:
    void SendJob();
    void ReceiveJob();
    void Unavailable();

    const CEcrConfig& config_;
    CIndexRanges ranges_;
};

}  // namespace ecr
