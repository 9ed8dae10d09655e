#pragma once
// The fourth-family driver: POS terminals reached through the terminal link library
// (libpos.so). Configuration, clearing, logs, the terminal's error state and the end of an
// exchange go to that library for every family as the exports need them. The job steps
// (heads, values, send and receive with the terminal's table transforms) come with the
// terminal family's work: until then they fail with error 78 ("this action is unsupported").
#include <cstdint>
#include <string>

#include "ecr/frame/index_ranges.h"

namespace ecr {

class CEcrConfig;

class CTerminalLink {
public:
    explicit CTerminalLink(const CEcrConfig& config);
    virtual ~CTerminalLink();
    CTerminalLink(const CTerminalLink&) = delete;
    CTerminalLink& operator=(const CTerminalLink&) = delete;

    // 34000 accepted, 1 read back different, 0 not accepted.
    int ConfigSet(const std::string& name, const std::string& value);
    std::string ConfigGet(const std::string& name);

    bool IsOpen() const { return true; }  // the terminal link opens per job
    void Close();
    void Break();
    void Clear();
    void SetJob(int32_t tableId, int32_t type);
    void ResetHeads();
    void Send();
    void Receive();
    bool IsFinish();

    void HeadAdd(const std::string& heads);
    int32_t HeadCount();
    std::string HeadGet(int32_t index);
    void HeadRemoveAll();
    void DataAdd(const std::string& value);
    int32_t DataCount();
    std::string DataGet(int32_t index);
    void DataHeadSet(const std::string& head, const std::string& value);
    void DataRemoveAll();
    void IndexFieldSet(const std::string& from, const std::string& to);
    void IndexFieldRemoveAll();
    std::string GetIndex();
    int32_t ErrorCode();
    std::string ErrorText(int32_t code);
    void DeleteLogs();

    CIndexRanges& Ranges() { return ranges_; }

private:
    void Unavailable();

    const CEcrConfig& config_;
    CIndexRanges ranges_;
};

}  // namespace ecr
