#include "app/forms/editors/editor_support.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "app/core/database/company_db.h"
#include "app/core/database/storage_failure.h"
#include "app/core/dataset/table.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"

namespace morvane::forms::editors {

QString MoneyText(Money value, int decimals) {
    return amounts::FormatMoney(value, decimals, amounts::NumberFormat::System());
}

Money ParseMoney(const QString& text, Money fallback) {
    const auto m = Money::Parse(text.trimmed().toStdString());
    return m ? *m : fallback;
}

Money MoneyOf(const dataset::Table& t, const QString& field) { return Money::FromRaw(t.asInt(field)); }

bool OpensChooser(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) return true;
    if (event->type() != QEvent::KeyPress) return false;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Space: case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Home:
    case Qt::Key_Left: case Qt::Key_Up: case Qt::Key_Right: case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

// The colour value 16774365 is stored blue-green-red.
QColor FreeItemColour() { return QColor(0xDD, 0xF4, 0xFF); }

QString ItemGridStyle() {
    return QStringLiteral("QTableWidget { selection-background-color: #d3d3d3; selection-color: black; }"
                          "QTableWidget:focus { selection-background-color: navy; selection-color: white; }");
}

const QStringList& DocumentRoundingNames() {
    static const QStringList names = {
        QStringLiteral("Zaokr. na 0,10"),      QStringLiteral("Zaokr. na 0,50"),     QStringLiteral("Zaokrúhliť na 1"),
        QStringLiteral("Nezaokrúhľovať"),      QStringLiteral("Nezaokr. (ani DPH)"), QStringLiteral("Korekcia DPH +0,01"),
        QStringLiteral("Korekcia DPH -0,01"), QStringLiteral("Vyp. DPH z celk. sumy")};
    return names;
}

const QStringList& VoucherRoundingNames() {
    static const QStringList names = {
        QStringLiteral("Zaokr. na 10-hal."),   QStringLiteral("Zaokr. na 50-hal."),       QStringLiteral("Zaokr. na koruny"),
        QStringLiteral("Nezaokrúhľovať"),      QStringLiteral("Nezaokrúhľovať (ani DPH)"), QStringLiteral("Korekcia DPH +0,01"),
        QStringLiteral("Korekcia DPH -0,01"), QStringLiteral("Vyp. DPH z celk. sumy")};
    return names;
}

void LogSaved(startup::TTab& tab, const QString& tableName, qint64 pc, const QString& note) {
    dataset::Table& t = tab.table(tableName);
    if (!t.isEmpty() && t.asInt(QStringLiteral("PC")) == pc) {
        tab.AddToLog(tableName, note);
        return;
    }
    // The saved row lies outside the table's current view: write its row directly.
    dataset::Table& lgn = tab.table(QStringLiteral("Lgn"));
    try {
        lgn.insert();
        lgn.setValue(QStringLiteral("DB"), database::TableCode(tableName));
        lgn.setValue(QStringLiteral("PC"), pc);
        lgn.setValue(QStringLiteral("Kedy"), tab.now());
        lgn.setValue(QStringLiteral("Kto"), tab.AU);
        lgn.setValue(QStringLiteral("Pozn"), note);
        lgn.post();
    } catch (const dataset::DbError& e) {
        if (lgn.state() == dataset::DataState::Insert) lgn.cancel();
        database::ReportFailure(e);
    }
}

}  // namespace morvane::forms::editors
