#pragma once
// The cash-register model list of the settings: the settings field PokladnaTyp is a row of
// this list, and each row stands for one row of the register library's type table, whose
// index is what the library receives as ECR_TYPE.
#include <QList>
#include <QStringList>
#include <array>

namespace morvane::sale {

constexpr std::array<int, 14> kRegisterTypeCodes = {1, 6, 10, 13, 20, 24, 26, 27, 28, 29, 31, 32, 33, 34};
constexpr int kDefaultRegisterRow = 11;

// The library's type index of a list row; -1 for a row outside the list (the library refuses
// it, so a damaged setting shows as a failed "Typ" step instead of selling on another model).
int RegisterTypeCode(int row);

// Display names of the 14 rows as the register library names its types (Slovak, fiscal
// tables: the ones the sale configures). A row the library cannot name shows its type index.
QStringList RegisterModelNames();

// The settings' port list: "COM1" to "COM255", port number = index + 1.
constexpr int kRegisterPortCount = 255;
struct RegisterPort {
    QString name;      // "COM3", what the library is given
    QString device;    // the Linux device it opens: $COM3_DEVICE, else /dev/ttyS2
    bool exists = false;
};
QList<RegisterPort> RegisterPorts();
// The list entry: the port, the device it opens, and whether that device is there, e.g.
// "COM3  (/dev/ttyS2)  - existuje".
QString RegisterPortText(const RegisterPort& port);

}  // namespace morvane::sale
