/*
 * Edits the supplier's own data on the Fir row: name and address, identification numbers, the VAT
 * payer box, and two pictures, a logo and a stamp. The texts live in the edits and the pictures in
 * two byte arrays, and the row gets them only when uloz runs. One flag, stamp, picks the picture
 * throughout: loading or clearing changes the byte array it names, then ukazObrazok redraws the
 * preview from it. Going back through reject cancels the editing, and the changed pictures go with
 * the dialog.
 */
#include "app/forms/lists/TEdFir.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/addresses/partner_rules.h"
#include "app/core/company/pictures.h"
#include "app/core/dataset/table.h"
#include "app/core/lists/row_actions.h"
#include "app/core/startup/ttab.h"
#include "app/core/utils/dialogs.h"
#include "app/forms/dialogs/TxBut.h"
#include "app/forms/dialogs/picture.h"
#include "app/forms/dialogs/row_save.h"
#include "app/forms/settings/FormStorage.h"

namespace morvane::forms {

namespace {
// Both the fixed size of a preview and the limit above which a picture is scaled down for it. The
// bytes that get saved are not scaled.
const QSize kPictureSize(220, 110);
}

// Hands out a reference to the one chooser shared by the whole program, so a caller can put its
// own in place of the system's file dialog. While it is empty, nacitaj uses QFileDialog. What is
// set here stays for every later dialog until it is replaced.
PictureFileDialog& PictureFileChooser() {
    static PictureFileDialog chooser;
    return chooser;
}

// The widgets are made first, then the previews are drawn, and the tab order and the event filter
// come last, since they need the finished widgets.
TEdFir::TEdFir(startup::TTab& tab, QWidget* parent) : QDialog(parent), tab_(tab), fields_(tab.table(QStringLiteral("Fir"))) {
    setObjectName(QStringLiteral("EdFir"));
    setWindowTitle(QStringLiteral("Dodávateľ"));
    dataset::Table& fir = tab_.table(QStringLiteral("Fir"));
    ENazov1 = fields_.line(this, QStringLiteral("Nazov1"));
    ENazov2 = fields_.line(this, QStringLiteral("Nazov2"));
    EUlica = fields_.line(this, QStringLiteral("Ulica"));
    EPSC = fields_.line(this, QStringLiteral("PSC"));
    EMesto = fields_.line(this, QStringLiteral("Mesto"));
    EStat = fields_.line(this, QStringLiteral("Stat"));
    EICO = fields_.line(this, QStringLiteral("ICO"));
    EICDPH = fields_.line(this, QStringLiteral("ICDPH"));
    EDIC = fields_.line(this, QStringLiteral("DIC"));
    CBPlatca = new QCheckBox(QStringLiteral("Platca DPH"), this);
    CBPlatca->setObjectName(QStringLiteral("CBPlatca"));
    CBPlatca->setChecked(fir.asBool(QStringLiteral("Platca")));
    MInfo = fields_.memo(this, QStringLiteral("Info"));
    MInfo->setMaximumHeight(MInfo->fontMetrics().lineSpacing() * 5 + 12);
    // Working copies of the pictures. A null in the row becomes an empty array, which stands for
    // "no picture" in the whole form.
    logo_ = fir.value(QStringLiteral("Logo")).toByteArray();
    peciatka_ = fir.value(QStringLiteral("Peciatka")).toByteArray();

    // The lines of the address without a label of their own say what goes in them.
    EPSC->setPlaceholderText(QStringLiteral("PSČ"));
    EMesto->setPlaceholderText(QStringLiteral("Mesto"));
    EStat->setPlaceholderText(QStringLiteral("Štát"));
    auto* data = new QFormLayout;
    data->addRow(QStringLiteral("Názov"), ENazov1);
    data->addRow(QString(), ENazov2);
    data->addRow(QStringLiteral("Adresa"), EUlica);
    auto* town = new QHBoxLayout;
    EPSC->setMaximumWidth(EPSC->fontMetrics().averageCharWidth() * 10);
    town->addWidget(EPSC);
    town->addWidget(EMesto, 1);
    data->addRow(QString(), town);
    data->addRow(QString(), EStat);
    data->addRow(QStringLiteral("IČO"), EICO);
    data->addRow(QStringLiteral("IČ DPH"), EICDPH);
    data->addRow(QStringLiteral("DIČ"), EDIC);
    data->addRow(QString(), CBPlatca);
    data->addRow(QStringLiteral("Doplňujúce informácie"), MInfo);

    // Makes one picture box and, through the reference parameters, sets the members for its label
    // and buttons. The click handlers capture stamp by value because they run long after this call
    // has returned; capturing the parameters by reference would leave them dangling.
    auto picture = [&](const QString& title, QLabel*& image, QPushButton*& load, QPushButton*& clear, bool stamp) {
        auto* box = new QGroupBox(title, this);
        auto* v = new QVBoxLayout(box);
        image = new QLabel(box);
        image->setObjectName(stamp ? QStringLiteral("IPeciatka") : QStringLiteral("ILogo"));
        // A fixed size keeps the layout still when a picture is loaded, exchanged or cleared.
        image->setFixedSize(kPictureSize);
        image->setAlignment(Qt::AlignCenter);
        image->setFrameShape(QFrame::StyledPanel);
        load = new QPushButton(QStringLiteral("Načítaj ..."), box);
        load->setObjectName(stamp ? QStringLiteral("BPeciatka") : QStringLiteral("BLogo"));
        clear = new QPushButton(QStringLiteral("Vymaž"), box);
        clear->setObjectName(stamp ? QStringLiteral("BPeciatkaZrus") : QStringLiteral("BLogoZrus"));
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(load);
        buttons->addWidget(clear);
        buttons->addStretch(1);
        // Enter on a focused button presses it (it is the default while it has the focus); Enter
        // elsewhere saves.
        load->setAutoDefault(true);
        clear->setAutoDefault(true);
        v->addWidget(image);
        v->addLayout(buttons);
        connect(load, &QPushButton::clicked, this, [this, stamp] { nacitaj(stamp); });
        connect(clear, &QPushButton::clicked, this, [this, stamp] { zrus(stamp); });
        return box;
    };
    // The pictures side by side below the data: the form reads (and Tab goes) from the name
    // down to the pictures and on to the buttons.
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(picture(QStringLiteral("Logo"), ILogo, BLogo, BLogoZrus, false));
    pictures->addWidget(picture(QStringLiteral("Pečiatka"), IPeciatka, BPeciatka, BPeciatkaZrus, true));
    pictures->addStretch(1);

    xBut = new TxBut(this);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(data);
    lay->addLayout(pictures);
    lay->addWidget(xBut);
    setMinimumWidth(760);
    // Only now do both labels and both clear buttons exist, which ukazObrazok uses without a
    // check.
    ukazObrazok(false);
    ukazObrazok(true);

    QWidget* order[] = {ENazov1, ENazov2, EUlica, EPSC, EMesto, EStat, EICO, EICDPH, EDIC, CBPlatca, MInfo,
                        BLogo, BLogoZrus, BPeciatka, BPeciatkaZrus, xBut->EInt, xBut->BUloz, xBut->BNavrat};
    // Links neighbours in the array, from the name down to the back button; a widget added to the
    // form needs its place there.
    for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
    // The filter acts on these two edits only, so no others are given to it.
    EPSC->installEventFilter(this);
    EDIC->installEventFilter(this);
    new FormStorage(this, tab_.IniName, QStringLiteral("EdFir"));
    connect(xBut->BUloz, &QPushButton::clicked, this, &TEdFir::uloz);
    connect(xBut->BNavrat, &QPushButton::clicked, this, &TEdFir::reject);
    ENazov1->setFocus();
}

// Brings the preview and the clear button into line with the byte array. It has to be called after
// each change of logo_ or peciatka_, or the form would go on showing the previous picture.
void TEdFir::ukazObrazok(bool stamp) {
    QLabel* image = stamp ? IPeciatka : ILogo;
    const QByteArray& bytes = stamp ? peciatka_ : logo_;
    // The label is filled first, because the size check below reads the pixmap back from it.
    NacitajObrazok(bytes, image);
    (stamp ? BPeciatkaZrus : BLogoZrus)->setEnabled(!bytes.isEmpty());   // nothing to clear
    const QPixmap p = image->pixmap();
    // Only a picture too wide or too high is scaled, keeping its proportions: 440 by 110 becomes
    // 220 by 55, and 300 by 300 becomes 110 by 110. One of 100 by 50 is shown as it is, not blown
    // up.
    if (!p.isNull() && (p.width() > kPictureSize.width() || p.height() > kPictureSize.height()))
        image->setPixmap(p.scaled(kPictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Replaces one picture by the content of a chosen file. The row is not touched, so the change can
// still be dropped by going back.
void TEdFir::nacitaj(bool stamp) {
    const QString filter = company::PictureFileFilter();
    const QString file = PictureFileChooser() ? PictureFileChooser()(this, tab_.PthApp, filter)
                                              : QFileDialog::getOpenFileName(this, QStringLiteral("Otvoriť obrázok"), tab_.PthApp, filter);
    // An empty name means that the user closed the file dialog without choosing.
    if (file.isEmpty()) return;
    // A file that cannot be taken (unreadable, too large, not a picture) leaves the picture as
    // it was, as any failure to load one does.
    QByteArray bytes;
    // The file is read into a local array, and the member is replaced only after an Ok, so a
    // failed read cannot leave half a picture behind.
    if (company::ReadPictureFile(file, &bytes) != company::PictureRead::Ok) return;
    (stamp ? peciatka_ : logo_) = bytes;
    ukazObrazok(stamp);
}

// Empties the working copy only; the row keeps its picture until the form is saved. The redraw
// also disables the clear button, as nothing is left to clear.
void TEdFir::zrus(bool stamp) {
    (stamp ? peciatka_ : logo_).clear();
    ukazObrazok(stamp);
}

bool TEdFir::eventFilter(QObject* watched, QEvent* event) {
    // Formatted on leaving the edit and not during typing, where a changed text would move the
    // cursor under the user's hands.
    if (watched == EPSC && event->type() == QEvent::FocusOut) EPSC->setText(addresses::FormatPSC(EPSC->text()));
    // The tax number is proposed only when its edit is empty and there is a VAT number to derive
    // it from; a number typed earlier stays.
    if (watched == EDIC && event->type() == QEvent::FocusIn && EDIC->text().isEmpty() && !EICDPH->text().isEmpty())
        EDIC->setText(addresses::DicFromIcDph(EICDPH->text()));
    return QDialog::eventFilter(watched, event);
}

// Puts the whole form into the row and saves it, closing the dialog only if the write succeeded.
void TEdFir::uloz() {
    dataset::Table& fir = tab_.table(QStringLiteral("Fir"));
    // Enter can save while the cursor is still in the postcode, before the edit has lost the
    // focus, so the formatting is done here as well.
    EPSC->setText(addresses::FormatPSC(EPSC->text()));
    // The box and the pictures are not covered by fields_.store() and have to be set separately,
    // before SaveAndLog writes the row with the user's note.
    const bool written = WriteOrTell(tab_.dialogs(), [&] {
        fields_.store();
        fir.setValue(QStringLiteral("Platca"), CBPlatca->isChecked());
        // No picture is stored as null and not as an empty array; the constructor reads the null
        // back as empty, so the form opens in the same state.
        fir.setValue(QStringLiteral("Logo"), logo_.isEmpty() ? QVariant() : QVariant(logo_));
        fir.setValue(QStringLiteral("Peciatka"), peciatka_.isEmpty() ? QVariant() : QVariant(peciatka_));
        lists::SaveAndLog(tab_, QStringLiteral("Fir"), xBut->note());
    });
    // The edits and both byte arrays are still as the user left them, so a failed save can be
    // tried again without loading the pictures anew.
    if (!written) return;
    accept();
}

// Ends the editing of the Fir row before closing, so the row is not left in edit with no form to
// finish it.
void TEdFir::reject() {
    CancelEditing(tab_.table(QStringLiteral("Fir")));
    QDialog::reject();
}

}  // namespace morvane::forms
