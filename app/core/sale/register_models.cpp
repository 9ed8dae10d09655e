/*
 * Turns rows of the settings' register lists into what the library works with: a model row into a
 * type code and a name, a port number into a COM name and its device. Names and ports are looked
 * up anew on each call.
 */
#include "app/core/sale/register_models.h"

#include <QFileInfo>
#include <array>
#include <string>

#include "include/ecr.h"
#include "platform/codepage.h"
#include "platform/serial_port.h"

namespace morvane::sale {

int RegisterTypeCode(int row) {
    // Row 11 gives 32; row 14 is one past the end and gives -1.
    return row >= 0 && row < static_cast<int>(kRegisterTypeCodes.size()) ? kRegisterTypeCodes[static_cast<size_t>(row)] : -1;
}

// The names come from the table the sale will use: Slovak texts, fiscal mode.
QStringList RegisterModelNames() {
    ECR_ConfigSet("LANGUAGE", "1051");
    ECR_ConfigSet("FISCAL", "1");
    QStringList out;
    for (int code : kRegisterTypeCodes) {
        std::array<char, 256> buffer{};
        // A call that succeeds but leaves an empty name also falls back to the numbered text, so
        // the list keeps one entry per code and its positions stay equal to the setting's rows.
        const bool named = ECR_TypeGet(code, buffer.data(), static_cast<int32_t>(buffer.size())) == 1 && buffer[0];
        out << (named ? QString::fromStdString(platform::Cp1250ToUtf8(buffer.data()))
                      : QStringLiteral("Pokladňa typ %1").arg(code));
    }
    return out;
}

QList<RegisterPort> RegisterPorts() {
    QList<RegisterPort> out;
    for (int n = 1; n <= kRegisterPortCount; ++n) {
        RegisterPort p;
        p.name = QStringLiteral("COM%1").arg(n);
        // The same mapping the register library's port uses when it opens the name.
        p.device = QString::fromStdString(platform::SerialPort::ResolveDevice(p.name.toStdString()));
        // A port without a device is still listed, which keeps COMn at position n - 1.
        p.exists = QFileInfo::exists(p.device);
        out << p;
    }
    return out;
}

QString RegisterPortText(const RegisterPort& port) {
    QString text = port.name + QStringLiteral("  (") + port.device + QLatin1Char(')');
    if (port.exists) text += QStringLiteral("  - existuje");
    return text;
}

}  // namespace morvane::sale
