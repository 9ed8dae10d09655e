/*
 * Forwards the EcrCalls interface to the C functions of the register library, turning texts into
 * Windows-1250 bytes on the way in and back into QStrings on the way out. Result codes pass
 * through unjudged, so it is for the caller to compare them with 1 and ask for the error. The
 * object has no fields of its own.
 */
#include "app/core/sale/ecr_calls.h"

#include <array>
#include <string>

#include "include/ecr.h"
#include "platform/codepage.h"

namespace morvane::sale {

namespace {

std::string ToCp1250(const QString& text) { return platform::Utf8ToCp1250(text.toStdString()); }

class Library final : public EcrCalls {
public:
    int ConfigSet(const QString& name, const QString& value) override {
        // The converted strings are temporaries that live until the call returns, so the pointers
        // are good for that long and no longer.
        return ECR_ConfigSet(ToCp1250(name).c_str(), ToCp1250(value).c_str());
    }
    int Action(const QString& action, int type) override { return ECR_Action(ToCp1250(action).c_str(), type); }
    void HeadRemoveAll() override { ECR_HeadRemoveAll(); }
    void HeadAdd(const QString& heads) override { ECR_HeadAdd(ToCp1250(heads).c_str()); }
    void DataAdd(const QString& value) override { ECR_DataAdd(ToCp1250(value).c_str()); }
    int Send() override { return ECR_Send(); }
    int Close() override { return ECR_Close(); }
    int ErrorCode() override { return ECR_ErrorCode(); }
    QString ErrorText(int code) override {
        // Zeroed first: whatever the library leaves, the text ends inside the buffer.
        std::array<char, kErrorTextSize + 1> buffer{};
        // The size passed is one less than the array holds, which keeps the last byte zero even
        // when a text fills all 80.
        ECR_ErrorText(buffer.data(), kErrorTextSize, code);
        return QString::fromStdString(platform::Cp1250ToUtf8(buffer.data()));
    }
    void Abort() override { ECR_Abort(); }
    int Receive() override { return ECR_Receive(); }
    QString DataGet(int index) override {
        std::array<char, kValueSize + 1> buffer{};
        ECR_DataGet(index, buffer.data(), kValueSize);
        return QString::fromStdString(platform::Cp1250ToUtf8(buffer.data()));
    }
};

}  // namespace

EcrCalls& LibraryEcr() {
    // Built on the first call and shared by all later ones; callers get a reference and never own
    // it.
    static Library library;
    return library;
}

}  // namespace morvane::sale
