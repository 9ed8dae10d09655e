// The baseline of the start-up benchmark: a bare Qt program whose main window shows a table of
// as many rows and columns as the document list, its cells made on demand like the list's
// (a date, a number, a text, a name, an amount, a mark). No data is read from any file.
//   bare_window ROWS
#include <QAbstractTableModel>
#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QLocale>
#include <QMainWindow>
#include <QTableView>
#include <QVBoxLayout>
#include <cstdlib>

namespace {

class Rows : public QAbstractTableModel {
public:
    explicit Rows(int rows) : rows_(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        const int r = index.row();
        switch (index.column()) {
        case 0: return locale_.toString(QDate(2026, 1, 1).addDays(r % 365), QLocale::ShortFormat);
        case 1: return QStringLiteral("2026/%1").arg(r, 7, 10, QLatin1Char('0'));
        case 2: return QStringLiteral("Dodávka podľa objednávky - Odberateľ č. %1 s.r.o.").arg(r % 2000);
        case 3: return QStringLiteral("Odberateľ č. %1 s.r.o.").arg(r % 2000);
        case 4: return locale_.toString(static_cast<double>(r % 1000) * 1.2, 'f', 2);
        default: return r % 3 ? QStringLiteral("?") : QString();
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        static const char* const kTitles[] = {"Dátum", "Číslo", "Popis", "Odberateľ", "Suma", "U"};
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 6) return QString::fromUtf8(kTitles[section]);
        return QAbstractTableModel::headerData(section, o, role);
    }

private:
    int rows_;
    QLocale locale_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 9400;
    QMainWindow window;
    window.setMinimumSize(800, 300);
    window.resize(1000, 700);
    auto* central = new QWidget(&window);
    auto* box = new QVBoxLayout(central);
    auto* grid = new QTableView(central);
    Rows model(rows);
    grid->setModel(&model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->scrollToBottom();
    grid->selectRow(rows - 1);
    box->addWidget(grid);
    window.setCentralWidget(central);
    window.show();
    return app.exec();
}
