// The library's global objects, in one translation unit so that they are built in the order
// written here and destroyed in reverse: the connection first (the configuration keeps its
// variables there). The family drivers come later still (driver_registry.h): they read the
// configuration and report to theError.
#include "ecr/frame/globals.h"

#include <cctype>

#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/driver_registry.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/line_store.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"

namespace ecr {
namespace {

// What the error state reads of the library's session (error_state.h), answered from the
// objects below and the registry's drivers; it keeps nothing of its own.
class SessionErrorContext final : public ErrorContext {
public:
    int32_t Language() const override { return theConfig.Language(); }
    std::span<const ErrorLevel> ErrorLevels() const override { return CurrentFamilyDriver().ErrorLevels(); }
    FamilyTexts ErrorTextKind() const override { return CurrentFamilyDriver().ErrorTextKind(); }
    std::string FamilyErrorText(int32_t code) const override { return CurrentFamilyDriver().ErrorText(code); }
    std::string TypeName() const override { return CurrentTypeName(); }
    std::string SessionErrorText(int32_t code, int32_t language) const override {
        IFamilyDriver* session = SessionDriver();
        return session ? session->SessionErrorText(code, language) : "";
    }
    int32_t EcrNumber() const override { return theConfig.EcrNumber(); }
    int32_t AppNumber() const override { return theConfig.AppNumber(); }
    std::string IndexText() const override { return ecr::IndexText(); }
    bool DeleteLogFile() const override { return theConfig.DeleteLogFile(); }
    bool ModemLog() const override { return theConfig.IsLogLevelOn(kLogModem); }
};

constinit const SessionErrorContext kSessionErrorContext;

}  // namespace

CEcrConnection theConnection;
CEcrConfig theConfig{theConnection, &FamilyDriverOf};
CEcrError theError{kSessionErrorContext};
CEcrRecord theRecord{theConfig};
CReceiptLines theReceiptLines{theConfig};

FrameObjects ProcessObjects() { return {theConnection, theConfig, theError, theRecord, theReceiptLines}; }

namespace {
LibraryState gLibrary;
}

LibraryState& Library() { return gLibrary; }

int32_t CurrentLanguage() { return theConfig.Language(); }
bool CurrentFiscal() { return theConfig.Fiscal(); }

// The current row is looked up within the rows counted at the first call as well as before
// the end row of the table in force (the Czech fiscal table is shorter than the count).
static const EcrTypeRow* CurrentRow() {
    const int index = theConfig.TypeIndex();
    if (gLibrary.ready && index >= gLibrary.typeCount) return nullptr;
    return TypeRowAt(theConfig.Language(), theConfig.Fiscal(), index);
}

int32_t CurrentFamily() {
    const EcrTypeRow* row = CurrentRow();
    return row && row->family > 0 ? row->family : 0;
}

int32_t CurrentGroup() {
    const EcrTypeRow* row = CurrentRow();
    return row ? row->group : -1;
}

std::string CurrentTypeName() {
    const EcrTypeRow* row = CurrentRow();
    return row && row->name ? row->name : "";
}

int TypeCount() { return gLibrary.typeCount; }

std::string IndexText() {
    const int index = theConfig.Index();
    if (index == 0) return std::to_string(LogIndexDriver().CurrentIndex());
    // A cashier's password is never written into a log line as the record's key.
    if (index > 0) {
        const std::string head = theRecord.GetHead(index - 1);
        std::string upper;
        for (char c : head) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        if (upper.starts_with("PASSWORD")) return "";
    }
    return theRecord.KeyText();
}

// The serial family's exceptions record their error in theError as they are built
// (exceptions.h), so they are built here with the global objects.
CVexaIOExcept::CVexaIOExcept(int value, int errorCode, int detail)
    : C_ECR_Except(kCategoryDeviceIo, value, detail) {
    theError.SetError(errorCode);
}

CVexaIOExcept::CVexaIOExcept(int value, int errorCode, const std::string& detailText, int detail)
    : C_ECR_Except(kCategoryDeviceIo, value, detail) {
    theError.SetErrorDetail(errorCode, detailText, true);
}

CVexaDataExcept::CVexaDataExcept(int value, int errorCode, int detail)
    : C_ECR_Except(kCategoryDeviceData, value, detail) {
    theError.SetError(errorCode);
}

}  // namespace ecr
