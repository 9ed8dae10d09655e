/*
 * Shows a print job's prepared pages and lets the user print, export, save, reload or redesign
 * them. The view reads job_.prepared in place, so the job must outlive the dialog, and code that
 * replaces the pages hands them to the view again with setReport. Margin edits and the designer
 * work on the job's template, after which prepareAgain renews the pages. updateControls() derives
 * the buttons and the page indicator from the view and printing_, and has to follow a change of
 * either. While printing_ is set, closing the window only asks the print run to stop.
 */
#include "app/forms/report/TPrnPreview.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/utils/dialogs.h"
#include "app/forms/report/PageView.h"
#include "app/forms/report/TPrnDlg.h"
#include "app/forms/report/TRepDesigner.h"
#include "app/forms/report/file_dialogs.h"
#include "app/forms/report/print_job.h"

namespace morvane::forms {

// One object for the whole program, made on the first call and returned by reference so that
// callers can fill it. A function set in it replaces the file dialog, the printer or the print
// dialog; an empty one leaves the usual one in use.
PreviewSeams& Seams() {
    static PreviewSeams seams;
    return seams;
}

namespace {

constexpr double kMaxBottomMargin = 120;   // mm

// Where the preview's file dialogs start (PDF export, opening and saving a prepared report):
// the user's documents folder, or the home folder when the desktop has none; never the folder
// the program happened to start in.
QString DocumentsFolder() {
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !docs.isEmpty() && QFileInfo(docs).isDir() ? docs : QDir::homePath();
}

// An empty answer means that no file was chosen. `proposed` is a folder when opening and a full
// file name when saving.
QString AskFile(QWidget* parent, const QString& caption, const QString& proposed, const QString& filter, bool save) {
    if (Seams().fileName) return Seams().fileName(parent, caption, proposed, filter, save);
    return save ? QFileDialog::getSaveFileName(parent, caption, proposed, filter)
                : QFileDialog::getOpenFileName(parent, caption, proposed, filter);
}

struct ButtonDef { const char* text; const char* tip; QStyle::StandardPixmap icon; };
// The rows stand in the order of TPrnPreview::Button, which indexes them, so a new button needs
// its row at the same place. SP_CustomBase marks a button without a picture, which shows its text.
const ButtonDef kButtons[TPrnPreview::ButtonCount] = {
    {"Tlač", "Tlač", QStyle::SP_DialogOkButton},
    {"Otvoriť", "Otvoriť pripravenú zostavu", QStyle::SP_DialogOpenButton},
    {"Uložiť", "Uložiť pripravenú zostavu", QStyle::SP_DialogSaveButton},
    {"|<", "Prvá strana", QStyle::SP_MediaSkipBackward},
    {"<", "Predchádzajúca strana", QStyle::SP_MediaSeekBackward},
    {">", "Nasledujúca strana", QStyle::SP_MediaSeekForward},
    {">|", "Posledná strana", QStyle::SP_MediaSkipForward},
    {"100 %", "Zobraziť v skutočnej veľkosti", QStyle::SP_CustomBase},
    {"4 strany", "Zobraziť štyri strany", QStyle::SP_CustomBase},
    {"+", "Zväčšiť", QStyle::SP_CustomBase},
    {"-", "Zmenšiť", QStyle::SP_CustomBase},
    {"PDF", "Export do PDF", QStyle::SP_CustomBase},
    {"Návrh", "Návrh tlačovej zostavy", QStyle::SP_FileDialogDetailedView},
    {"Zavrieť", "Zavrieť", QStyle::SP_DialogCloseButton},
};

}  // namespace

TPrnPreview::TPrnPreview(report::PrintJob& job, QWidget* parent) : QDialog(parent), job_(job) {
    setWindowTitle(job.title);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowState(Qt::WindowMaximized);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton;
        b->setText(QString::fromUtf8(kButtons[i].text));
        b->setToolTip(QString::fromUtf8(kButtons[i].tip));
        if (kButtons[i].icon != QStyle::SP_CustomBase) {
            b->setIcon(style()->standardIcon(kButtons[i].icon));
            // The page and file buttons say what they do by their picture and tip; their text
            // beside it would not leave the bar room for the rest on a small screen.
            const bool pictureOnly = (i >= First && i <= Last) || i == Open || i == Save;
            b->setToolButtonStyle(pictureOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        }
        buttons_[i] = b;
        bar->addWidget(b);
        if (i == Last) {
            indicator_ = new QLabel;
            indicator_->setMinimumWidth(70);
            indicator_->setAlignment(Qt::AlignCenter);
            bar->addWidget(indicator_);
        }
    }
    bar->addStretch();
    // A checkable button passes its new state to clicked(bool), which the FourPages handler below
    // relies on.
    buttons_[FourPages]->setCheckable(true);
    layout->addLayout(bar);
    // The margins on a row of their own: beside the buttons they would not fit a small screen.
    auto* margins = new QHBoxLayout;
    margins->addWidget(new QLabel(QStringLiteral("Horný okraj")));
    top_ = new QLineEdit;
    margins->addWidget(top_);
    margins->addSpacing(12);
    margins->addWidget(new QLabel(QStringLiteral("Dolný okraj")));
    bottom_ = new QLineEdit;
    margins->addWidget(bottom_);
    for (auto* e : {top_, bottom_}) {
        e->setValidator(new QIntValidator(0, 500, e));
        e->setMaximumWidth(50);
    }
    margins->addStretch();
    layout->addLayout(margins);
    view_ = new PageView;
    layout->addWidget(view_, 1);

    connect(buttons_[Print], &QToolButton::clicked, this, &TPrnPreview::print);
    connect(buttons_[Open], &QToolButton::clicked, this, &TPrnPreview::openPrepared);
    connect(buttons_[Save], &QToolButton::clicked, this, &TPrnPreview::savePrepared);
    connect(buttons_[First], &QToolButton::clicked, this, [this] { view_->setPage(0); updateControls(); });
    // The page buttons need no range checks of their own: setPage clamps the index.
    connect(buttons_[Prior], &QToolButton::clicked, this, [this] { view_->setPage(view_->page() - 1); updateControls(); });
    connect(buttons_[Next], &QToolButton::clicked, this, [this] { view_->setPage(view_->page() + 1); updateControls(); });
    connect(buttons_[Last], &QToolButton::clicked, this, [this] { view_->setPage(pageCount() - 1); updateControls(); });
    connect(buttons_[Zoom100], &QToolButton::clicked, this, [this] {
        view_->setFourPages(false);
        setZoom(1.0);
    });
    connect(buttons_[FourPages], &QToolButton::clicked, this, [this](bool on) { view_->setFourPages(on); updateControls(); });
    // The check comes before the step, so the ends lie beyond the limits: from 1.0 the zoom climbs
    // to 3.2 (3.0 still passes) and falls to 0.4 (0.6 still passes).
    connect(buttons_[ZoomIn], &QToolButton::clicked, this, [this] { if (view_->zoom() <= 3) setZoom(view_->zoom() + 0.2); });
    connect(buttons_[ZoomOut], &QToolButton::clicked, this, [this] { if (view_->zoom() >= 0.5) setZoom(view_->zoom() - 0.2); });
    connect(buttons_[Pdf], &QToolButton::clicked, this, &TPrnPreview::exportPdf);
    connect(buttons_[Design], &QToolButton::clicked, this, &TPrnPreview::design);
    connect(buttons_[Close], &QToolButton::clicked, this, &TPrnPreview::reject);
    connect(top_, &QLineEdit::editingFinished, this, [this] { applyMargin(true); });
    connect(bottom_, &QLineEdit::editingFinished, this, [this] { applyMargin(false); });

    updateControls();
    // With `this` as context the timer is dropped if the dialog is gone first. If attach() was
    // already called directly, the timed call does nothing.
    QTimer::singleShot(50, this, &TPrnPreview::attach);
}

void TPrnPreview::attach() {
    if (attached_) return;
    attached_ = true;
    view_->setReport(&job_.prepared, paint());
    view_->setPage(0);
    job_.marginsChanged = false;
    if (!job_.prepared.pages.empty()) {
        top_->setText(QString::number(std::lround(job_.prepared.pages[0].top)));
        bottom_->setText(QString::number(std::lround(job_.prepared.pages[0].bottom)));
    }
    updateControls();
}

void TPrnPreview::setZoom(double z) {
    // Rounds to tenths so that repeated steps of 0.2, which binary fractions cannot hold exactly,
    // do not drift across the limits.
    view_->setZoom(std::round(z * 10) / 10);
    updateControls();
}

// With 3 pages and the first on show, the indicator reads "1 / 3" and First and Prior are off;
// with no pages it is empty. Close is not switched here, because it is the way to stop a print
// run.
void TPrnPreview::updateControls() {
    const int n = pageCount(), cur = view_->page() + 1;
    indicator_->setText(n ? QStringLiteral("%1 / %2").arg(cur).arg(n) : QString());
    const bool idle = !printing_;
    buttons_[First]->setEnabled(idle && cur > 1);
    buttons_[Prior]->setEnabled(idle && cur > 1);
    buttons_[Next]->setEnabled(idle && cur < n);
    buttons_[Last]->setEnabled(idle && cur < n);
    buttons_[ZoomIn]->setEnabled(idle && view_->zoom() <= 3 + 1e-9);
    buttons_[ZoomOut]->setEnabled(idle && view_->zoom() >= 0.5 - 1e-9);
    // setChecked does not emit clicked, so this does not call the button's handler again.
    buttons_[FourPages]->setChecked(view_->fourPages());
    for (Button b : {Print, Open, Save, Zoom100, FourPages, Pdf, Design}) buttons_[b]->setEnabled(idle);
    top_->setEnabled(idle);
    bottom_->setEnabled(idle);
}

// Puts a typed margin into the template and prepares the report again. A bottom margin of 150 is
// cut to 120, goes into tmpl.page.bottom, and after prepareAgain the field shows 120. Text that is
// not a number changes nothing.
void TPrnPreview::applyMargin(bool top) {
    if (job_.prepared.pages.empty()) return;
    QLineEdit* edit = top ? top_ : bottom_;
    bool ok = false;
    double v = edit->text().toInt(&ok);
    if (!ok) return;
    if (!top) v = std::min(v, kMaxBottomMargin);
    // Compared with the pages on show, not with the template, since the two may differ after
    // openPrepared. Enter can bring the same value here twice, through editingFinished and
    // keyPressEvent; once the pages carry it, this check saves preparing them again.
    const double current = top ? job_.prepared.pages[0].top : job_.prepared.pages[0].bottom;
    if (std::abs(current - v) < 1e-9) {
        edit->setText(QString::number(std::lround(v)));
        return;
    }
    // The template has to change before prepareAgain, so the old value is kept: if that throws,
    // template and field go back to it.
    const double old = top ? job_.tmpl.page.top : job_.tmpl.page.bottom;
    (top ? job_.tmpl.page.top : job_.tmpl.page.bottom) = v;
    try {
        job_.prepareAgain();
    } catch (const std::exception& e) {
        (top ? job_.tmpl.page.top : job_.tmpl.page.bottom) = old;
        utils::SpravaChyba(QString::fromUtf8(e.what()));
        edit->setText(QString::number(std::lround(old)));
        return;
    }
    edit->setText(QString::number(std::lround(v)));
    job_.marginsChanged = true;
    view_->setReport(&job_.prepared, paint());
    updateControls();
}

void TPrnPreview::print() {
    if (pageCount() == 0) return;
    std::unique_ptr<QPrinter> printer;
    if (Seams().printer) printer = Seams().printer();
    else if (!QPrinterInfo::availablePrinterNames().isEmpty()) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!printer) {
        utils::SpravaChyba(QStringLiteral("Nie je nainštalovaná žiadna tlačiareň !"));
        return;
    }
    PrintOptions options;
    bool ok;
    if (Seams().printDialog) {
        ok = Seams().printDialog(*printer, view_->page() + 1, options);
    } else {
        TPrnDlg dlg(*printer, view_->page() + 1, this);
        ok = dlg.exec() == QDialog::Accepted;
        options = dlg.options();
    }
    if (!ok) return;
    // From here until printing_ is cleared, reject and closeEvent only set cancelPrint_. A way out
    // must clear it and update the controls, or the buttons stay off and the window cannot be
    // closed.
    printing_ = true;
    cancelPrint_ = false;
    updateControls();
    // This list only checks the choice before the job starts; PrintReport gets the options
    // themselves.
    std::vector<int> pages;
    if (!PagesToPrint(options, pageCount(), pages)) {
        printing_ = false;
        updateControls();
        utils::SpravaChyba(QStringLiteral("Nesprávne zadané stránky !"));
        return;
    }
    // An empty list counts as done without starting a job. PrintReport gets the lambda to learn
    // whether to stop; a cancelled run is not reported as a failure below.
    const bool done = pages.empty() || PrintReport(job_.prepared, *printer, options, paint(), [this] { return cancelPrint_; });
    printing_ = false;
    updateControls();
    if (!done && !cancelPrint_) utils::SpravaChyba(QStringLiteral("Tlač sa nepodarila !"));
}

void TPrnPreview::exportPdf() {
    QString file = AskFile(this, QStringLiteral("Export do PDF"), QDir(DocumentsFolder()).filePath(job_.title + QStringLiteral(".pdf")),
                           QStringLiteral("PDF (*.pdf)"), true);
    if (file.isEmpty()) return;
    // The test ignores case: "zostava.PDF" stays as it is, "zostava" becomes "zostava.pdf".
    if (!file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) file += QStringLiteral(".pdf");
    QString error;
    if (!report::ExportPdf(job_.prepared, file, {job_.title, job_.tmpl.name, paint()}, &error))
        utils::SpravaChyba(error);
}

void TPrnPreview::design() {
    TRepDesigner designer(job_.tmpl, job_.file, job_.prepare, this);
    designer.exec();
    // The designer's result is not looked at: the pages are prepared again whichever way it was
    // closed.
    try {
        job_.prepareAgain();
    } catch (const std::exception& e) {
        utils::SpravaChyba(QString::fromUtf8(e.what()));
    }
    view_->setReport(&job_.prepared, paint());
    updateControls();
}

void TPrnPreview::openPrepared() {
    const QString file = AskFile(this, QStringLiteral("Otvoriť pripravenú zostavu"), DocumentsFolder(),
                                 QStringLiteral("Pripravená zostava (*.mpr)"), false);
    if (file.isEmpty()) return;
    try {
        // If Load throws, the assignment does not happen and the pages on show stay. Only the
        // pages are replaced; the template keeps its values.
        job_.prepared = report::PreparedReport::Load(file);
    } catch (const std::exception& e) {
        utils::SpravaChyba(QString::fromUtf8(e.what()));
        return;
    }
    view_->setReport(&job_.prepared, paint());
    view_->setPage(0);
    updateControls();
}

void TPrnPreview::savePrepared() {
    QString file = AskFile(this, QStringLiteral("Uložiť pripravenú zostavu"),
                           QDir(DocumentsFolder()).filePath(job_.title + QStringLiteral(".mpr")),
                           QStringLiteral("Pripravená zostava (*.mpr)"), true);
    if (file.isEmpty()) return;
    try {
        job_.prepared.save(file);
    } catch (const std::exception& e) {
        utils::SpravaChyba(QString::fromUtf8(e.what()));
    }
}

void TPrnPreview::reject() {
    if (printing_) {
        // A request during a print run only asks it to stop; closing takes another one after the
        // run has ended.
        cancelPrint_ = true;
        return;
    }
    QDialog::reject();
}

void TPrnPreview::closeEvent(QCloseEvent* e) {
    if (printing_) {
        cancelPrint_ = true;
        // Without ignore() the event would stay accepted and the window would close in the middle
        // of the run.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TPrnPreview::keyPressEvent(QKeyEvent* e) {
    // Enter in a margin edit applies it; it must not close the window.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (top_->hasFocus()) applyMargin(true);
        else if (bottom_->hasFocus()) applyMargin(false);
        // Enter ends here even when neither field has the focus. Other keys go on to QDialog,
        // which turns Escape into reject().
        return;
    }
    QDialog::keyPressEvent(e);
}

}  // namespace morvane::forms
