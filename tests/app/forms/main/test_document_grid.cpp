// The main window's grid draws its cells through its own delegate, which keeps each cell's laid-out
// text. It must look exactly as the standard delegate would draw it: every skin, selected and
// unselected rows, the focused cell, right-aligned amounts, texts cut off with an ellipsis, Slovak
// letters, coloured and bold cells, empty cells, an active and an inactive window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

#include "app/core/dataset/table.h"
#include "app/forms/main/TPl.h"
#include "app/forms/main/DocumentDelegate.h"
#include "app/forms/main/DocumentModel.h"
#include "app/forms/settings/Skins.h"
#include "tests/app/forms/forms_fixture.h"

using namespace morvane;
using forms::DocumentModel;
using forms::TPl;

namespace {

struct Company : formstest::RunningCompany {
    Company() {
        tab->Setup.setValue(settings::SetupField::PoslednaMena, 2);   // EUR
        const int y = QDate::currentDate().year();
        struct Doc { const char* cislo; const char* popis; qint64 suma; bool paid; QDate due; };
        const Doc docs[] = {
            {"F1", "Oprava čerpadla, ťažký žeriav a údržba štvorkolky", 123456789, true, {}},
            {"F2", "Ľadový čaj", 2000000, false, QDate(2000, 1, 1)},   // overdue: red, bold
            {"F3", "", 0, false, QDate(y + 1, 1, 1)},                   // unpaid: blue; no description
            {"F20250000000000000001", "Účtovné služby – šéfkuchár Ôndrej Ťapák", 999999999999, true, {}},
        };
        auto& t = tab->table("Dok");
        int day = 1;
        for (const Doc& d : docs) {
            t.insert();
            t.setValue("Typ", 2);
            t.setValue("Mena", 2);
            t.setValue("DVyst", QDate(y, 1, day++));
            t.setValue("Cislo", QString::fromUtf8(d.cislo));
            t.setValue("Popis", QString::fromUtf8(d.popis));
            t.setValue("Uhr", d.paid);
            t.setValue("S2", d.suma);
            t.setValue("D1", 10);
            t.setValue("D2", 20);
            t.setValue("Zaokr", 3);
            if (d.due.isValid()) t.setValue("DSpl", d.due);
            t.post();
        }
    }
};

enum class Focus { Cell, Elsewhere, OtherWindow };

struct GridCase {
    const char* name;
    int row;         // the current, selected row
    int column;      // the current cell, focused where the grid has the focus
    Focus focus;
    bool alternate;  // alternate rows in another colour
};

constexpr GridCase kCases[] = {
    {"focused elided description", 0, DocumentModel::kPopis, Focus::Cell, false},
    {"focused right-aligned amount", 3, DocumentModel::kSuma, Focus::Cell, false},
    {"focused coloured bold cell", 1, DocumentModel::kU, Focus::Cell, true},
    {"focused empty cell", 2, DocumentModel::kOdberatel, Focus::Cell, false},
    {"selected row, focus in the filter bar", 1, DocumentModel::kCislo, Focus::Elsewhere, false},
    {"selected row, window inactive", 0, DocumentModel::kPopis, Focus::OtherWindow, true},
};

}  // namespace

TEST(DocumentGrid, DrawsEveryCellAsTheStandardDelegateUnderEverySkin) {
    Company company;
    ASSERT_TRUE(company.started);
    QStyledItemDelegate standard;
    QWidget other;
    other.resize(200, 100);
    for (int vzhlad = 0; vzhlad <= forms::kNoSkin; ++vzhlad) {
        ASSERT_TRUE(forms::NahrajSkin(vzhlad));
        const std::string skin = forms::SkinNames()[vzhlad].toStdString() + " (" +
                                 QApplication::style()->name().toStdString() + ")";
        TPl pl(*company.tab);
        pl.show();
        QTableView* grid = pl.Gr;
        ASSERT_EQ(grid->model()->rowCount(), 4) << skin;
        auto* own = dynamic_cast<forms::DocumentDelegate*>(grid->itemDelegate());
        ASSERT_NE(own, nullptr) << skin;
        // Narrow enough that descriptions, a long number and an amount are cut off.
        grid->setColumnWidth(DocumentModel::kCislo, 90);
        grid->setColumnWidth(DocumentModel::kPopis, 160);
        grid->setColumnWidth(DocumentModel::kSuma, 70);
        for (const GridCase& c : kCases) {
            SCOPED_TRACE(skin + ": " + c.name);
            grid->setAlternatingRowColors(c.alternate);
            grid->setCurrentIndex(grid->model()->index(c.row, c.column));
            if (c.focus == Focus::OtherWindow) {
                other.show();
                other.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
            } else {
                other.hide();
                pl.activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(&pl));
                (c.focus == Focus::Cell ? static_cast<QWidget*>(grid) : static_cast<QWidget*>(pl.FiTyp))->setFocus();
                ASSERT_EQ(grid->hasFocus(), c.focus == Focus::Cell);
            }
            QApplication::processEvents();

            grid->setItemDelegate(own);
            const QImage first = grid->grab().toImage();   // every text laid out afresh
            const QImage again = grid->grab().toImage();   // every text from what was kept
            grid->setItemDelegate(&standard);
            const QImage expected = grid->grab().toImage();
            grid->setItemDelegate(own);

            ASSERT_EQ(first.size(), expected.size());
            EXPECT_TRUE(first == expected);
            EXPECT_TRUE(again == expected);
            if (first != expected) {
                int differ = 0;
                for (int y = 0; y < first.height(); ++y)
                    for (int x = 0; x < first.width(); ++x) differ += first.pixel(x, y) != expected.pixel(x, y);
                ADD_FAILURE() << differ << " pixels differ";
                if (const QString out = qEnvironmentVariable("MORVANE_SCREENSHOTS"); !out.isEmpty()) {
                    first.save(out + "/grid-own.png");
                    expected.save(out + "/grid-standard.png");
                }
            }
        }
        other.hide();
    }
}
