// The graphic logos of the first family (GRLOGO, and on some fiscal models a second one,
// GRLOGOD): one-bit pictures of the model's logo size, moved between a bitmap file of the host
// and the register in one job.
//
// The logo travels as its dot rows, width / 8 bytes each, top row first, 1 = black: one job whose
// records are the rows. A whole 360 x 240 logo (10800 bytes) would not fit one record of the link
// (docs/varlek.md), a row always does, and the register keeps the same bytes either way.
#include <string>

#include "ecr/frame/catalogue.h"
#include "ecr/frame/config.h"
#include "ecr/frame/error_state.h"
#include "ecr/frame/exceptions.h"
#include "ecr/frame/globals.h"
#include "ecr/frame/record.h"
#include "ecr/frame/type_tables.h"
#include "ecr/serial/serial_codes.h"
#include "ecr/serial/serial_driver.h"
#include "links/varlek/varlek.h"
#include "platform/codepage.h"
#include "pos/bmp/cbmp.h"

namespace ecr {

namespace {

constexpr const char* kLogoFile = "GrLogo.bmp";
constexpr const char* kLogoDFile = "GrLogoD.bmp";

// The second logo: its height in fiscal other-language mode on these model groups; no other
// register has one.
constexpr uint16_t kSecondLogoHeight = 120;
constexpr int32_t kFirstGroupWithSecondLogo = 11;
constexpr int32_t kLastGroupWithSecondLogo = 15;

// "Can't open bmp file with graphic logo", with the file's name, in the host's language.
void ReportLogoFile(const std::string& name, const CEcrConfig& config, CEcrError& error) {
    const int32_t language = config.Language();
    const bool slovak = language == kLanguageSlovak || language == kLanguageCzech;
    const std::string text = slovak ? platform::Utf8ToCp1250("Nemôžem otvoriť súbor s grafickým logom")
                                    : std::string("Can't open bmp file with graphic logo");
    error.SetErrorText(kErrLogoFile, std::to_string(kErrLogoFile) + ": " + text + " ( " + name + " )");
}

uint16_t SecondLogoHeight(bool fiscalOtherLanguage, int32_t group) {
    return fiscalOtherLanguage && group >= kFirstGroupWithSecondLogo && group <= kLastGroupWithSecondLogo
               ? kSecondLogoHeight
               : 0;
}

// The logo's run is freed on every way out of a transfer.
struct FreedAfter {
    Wide& wide;
    ~FreedAfter() { wide.Free(); }
};

}  // namespace

void CSerialDriver::LogoSize(uint32_t& width, uint32_t& height) const {
    const EcrTypeRow& row = Row();
    width = row.logoW;
    height = Table() == kTableGrLogo ? row.logoH : SecondLogoHeight(FiscalOtherLanguage(), Group());
    // A model without this logo, or a row whose width is no whole number of bytes.
    if (height == 0 || width < 8 || width % 8 != 0) throw CVexaIOExcept(kAtTable, kErrUnsupportedInType, 0);
}

std::string CSerialDriver::LogoFileName() const {
    std::string name = record_.GetValueByName("Name", false);
    if (name.empty()) name = Table() == kTableGrLogoD ? kLogoDFile : kLogoFile;
    return name;
}

void CSerialDriver::ReadGraphicLogo() {
    uint32_t width = 0, height = 0;
    LogoSize(width, height);
    const uint32_t size = width * height / 8;
    Wide& wide = pole_.GetWide();
    wide.SetSize(size);
    FreedAfter freed{wide};
    RunJob(0, static_cast<int32_t>(height), wide.GetData(), static_cast<int32_t>(size), false);
    // A short answer is a damaged logo: no file is made of it.
    const int32_t received = VarlekQueryValue("ReceivedBytes", 0, 0);
    if (received < static_cast<int32_t>(size))
        throw CVexaIOExcept(kAtJob, kErrWrongData,
                            "ReceivedBytes = " + std::to_string(received) + " / " + std::to_string(size), 0);
    const std::string name = LogoFileName();
    pos::CBMP bitmap;
    if (!bitmap.SaveBits(name, wide.GetData(), static_cast<int32_t>(width), static_cast<int32_t>(height)))
        ReportLogoFile(name, config_, error_);
}

void CSerialDriver::WriteGraphicLogo() {
    uint32_t width = 0, height = 0;
    LogoSize(width, height);
    const uint32_t size = width * height / 8;
    Wide& wide = pole_.GetWide();
    wide.SetSize(size);
    FreedAfter freed{wide};
    const std::string name = LogoFileName();
    pos::CBMP bitmap;
    // A file that cannot be read sends nothing.
    if (!bitmap.LoadBits(name, wide.GetData(), static_cast<int32_t>(width), static_cast<int32_t>(height))) {
        writePending_ = false;
        finished_ = true;
        ReportLogoFile(name, config_, error_);
        return;
    }
    RunJob(0, static_cast<int32_t>(height), wide.GetData(), static_cast<int32_t>(size), true);
}

}  // namespace ecr
