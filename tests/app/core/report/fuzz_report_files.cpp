// Template and prepared-report readers over arbitrary bytes: the first byte chooses the reader.
// Anything that is not a valid file must end in the reader's error, never in a crash, a hang
// or an allocation the file's size does not justify.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "app/core/report/expression.h"
#include "app/core/report/prepared_report.h"
#include "app/core/report/report_template.h"

using namespace morvane::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    try {
        if (data[0] % 2 == 0) {
            const ReportTemplate t = ReportTemplate::FromBytes(bytes);
            // What is read is written back and read again the same.
            const ReportTemplate again = ReportTemplate::FromBytes(t.toBytes());
            if (again.bands.size() != t.bands.size()) __builtin_trap();
            for (const Band& b : t.bands) {
                if (!b.visible.isEmpty()) Expression::Parse(b.visible);
                for (const ReportObject& o : b.objects) TextTemplate::Parse(o.text);
            }
        } else {
            const PreparedReport r = PreparedReport::FromBytes(bytes);
            if (PreparedReport::FromBytes(r.toBytes()).pages.size() != r.pages.size()) __builtin_trap();
        }
    } catch (const TemplateError&) {
    } catch (const ExprError&) {
    } catch (const PreparedError&) {
    }
    return 0;
}
