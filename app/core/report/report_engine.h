#pragma once
// Preparation of a report: the template's bands laid out over the report datasets into pages.
//
// Order of bands: the title on the first page; on every page the page header, then the headers
// of the data bands being printed, and the page footer at the page's foot; each master band runs
// once per row of its dataset (once when it has none), each detail band placed after a master
// runs its rows after every master row, each header before and each footer after the rows of
// its data band; the summary at the end. A band that does not fit starts a new page.
//
// TotalPages printed only by texts that cannot move anything is filled in after one pass; where
// it could move bands, a first pass counts the pages, so TotalPages is known in the second.
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <functional>
#include <map>

#include "app/core/report/expression.h"
#include "app/core/report/prepared_report.h"
#include "app/core/report/report_template.h"

namespace morvane::report {

// One dataset a template can read. Iterating must not lose the caller's position: the engine
// saves it before and restores it after.
class ReportDataset {
public:
    virtual ~ReportDataset() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual bool hasField(const QString& field) const = 0;
    virtual Value value(const QString& field) = 0;
    virtual QVariant position() const = 0;
    virtual void setPosition(const QVariant& position) = 0;
    // The fields a template names in this dataset, told before any is read, so a dataset that
    // reads its rows a field set at a time can read them with all of these at once. A hint:
    // names it does not know are passed over, and reading stays the same without it.
    virtual void willRead(const QStringList& fields) { (void)fields; }
};

// The datasets (by user name) and the variables a report is prepared with.
struct ReportData {
    std::map<QString, ReportDataset*> datasets;
    QHash<QString, Value> variables;
    QDate today = QDate::currentDate();
    QTime now = QTime::currentTime();
};

// Prepares `t`. Throws TemplateError (bands that do not fit together) or ExprError (an
// expression that cannot be read or evaluated).
PreparedReport Prepare(const ReportTemplate& t, ReportData& data);

// Text measuring shared by preparation and painting: fonts are sized in hundredths of a
// millimetre, so the layout does not depend on the device's resolution.
QFont ReportFont(const QString& family, double points, bool bold, bool italic, bool underline);
constexpr double kUnitsPerMm = 100.0;

}  // namespace morvane::report
