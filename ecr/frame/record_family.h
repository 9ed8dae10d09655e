#pragma once
// The part of a family driver that the serial and session families share: the host's heads and
// values live in the frame's record (the one the frame hands the driver), and the family walks
// index ranges of its own.
#include <cstdint>
#include <optional>
#include <string>

#include "ecr/frame/family_driver.h"

namespace ecr {

class CEcrRecord;
class CIndexRanges;

class CRecordFamilyDriver : public IFamilyDriver {
public:
    explicit CRecordFamilyDriver(CEcrRecord& record) : record_(record) {}

    // The ranges ECR_IndexFieldSet fills for this family.
    virtual CIndexRanges& Ranges() = 0;
    virtual const CIndexRanges& Ranges() const = 0;

    void HeadAdd(const std::string& heads) override;
    int32_t HeadCount() override;
    std::optional<std::string> HeadGet(int32_t index) override;
    void HeadRemoveAll() override;
    void DataAdd(const std::string& value) override;
    // The larger of the value count and the head count.
    int32_t DataCount() override;
    std::optional<std::string> DataGet(int32_t index) override;
    void DataHeadSet(const std::string& head, const std::string& value) override;
    // The error state's index text (IndexText, globals.h).
    std::optional<std::string> GetIndex() override;
    void IndexFieldSet(const std::string& from, const std::string& to) override;
    void IndexFieldRemoveAll() override;
    uint32_t CurrentIndex() const override;

protected:
    // The frame's record: the host's heads and values.
    CEcrRecord& record_;
};

}  // namespace ecr
