#pragma once
// The report datasets: the program's tables as it has them positioned and limited, by the
// names templates use (DoP, Dok, Fir, Pol, AdS, Adr, DoT, Usr, UsS, UsP), calculated fields
// included (the money amounts of documents and items among them), and the few fields only a
// print needs (the labels of a document's VAT rates, `Dok."xSadzba0"` to `"xSadzba2"`).
#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <vector>

#include "app/core/report/report_engine.h"

namespace morvane::dataset { class Table; }
namespace morvane::startup { class TTab; }

namespace morvane::report {

class TableDataset : public ReportDataset {
public:
    struct Options {
        bool currentRowOnly = false;   // iterates the current row alone (the company record)
        QSet<QString> onlyFields;      // when not empty, the only stored fields offered
        // Fields of the print alone, computed from the current row.
        QHash<QString, std::function<Value(const dataset::Table&)>> printFields;
        QStringList printFieldReads;   // the stored fields the print's own fields read
        // Tells the table (and the tables it reads with them) the stored fields its calculated
        // fields read; none when unset.
        std::function<void(dataset::Table&)> wantCalcInputs;
    };
    TableDataset(dataset::Table& table, Options options);

    void first() override;
    void next() override;
    bool eof() const override;
    bool hasField(const QString& field) const override;
    Value value(const QString& field) override;
    QVariant position() const override;
    void setPosition(const QVariant& position) override;
    // The table reads the stored fields named, those the print's own fields named read and
    // the inputs of the calculated fields named, with its rows at once.
    void willRead(const QStringList& fields) override;

private:
    // What a field name stands for in this dataset. The table's fields are looked up by name
    // (a search through its definition, which does not change while the table is open), and a
    // template asks for the same few names on every row, so each name is looked up once.
    struct FieldKind {
        bool known = false;            // offered to templates
        bool print = false;            // one of the print's own fields
        bool currency = false;         // a money amount (stored in ten-thousandths)
    };
    FieldKind kindOf(const QString& field) const;

    dataset::Table& t_;
    Options o_;
    bool currentEof_ = false;
    mutable QHash<QString, FieldKind> kinds_;
};

// The datasets of the open company and the variables every print sets.
struct PrintVariables {
    QString polFlt;                // catalogue item the item overview is limited to
    bool bezZliav = false;         // no item of the printed document has a discount
    // The decimals the printed document's unit prices and item totals need (0: none printed):
    // the variables FormatJC and FormatCC show at least these, so a document made at a
    // finer precision than the settings now give prints its lines as it stores them.
    int priceDecimals = 0;
    int totalDecimals = 0;
};

class ProgramReportData {
public:
    ProgramReportData(startup::TTab& tab, const PrintVariables& vars);
    ReportData& data() { return data_; }

private:
    std::vector<std::unique_ptr<ReportDataset>> owned_;
    ReportData data_;
};

// The FormatFloat pattern of an amount with `decimals` places, thousands grouped: the
// variables `FormatJC` (unit prices) and `FormatCC` (item totals) of every print.
QString PriceFormat(int decimals);

// The program's credit line printed by templates (`Cop`).
QString CreditLine();

}  // namespace morvane::report
