/*
 * Builds the about dialog and draws everything in it by code: a diagonal blue gradient as the
 * background, and a picture of a sheet of paper that scales to the size asked for. The constructor
 * lays the picture beside the name and version and lets the OK button close the dialog.
 */
#include "app/forms/help/TAbo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/help/help.h"

namespace morvane::forms {

TAbo::TAbo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Abo"));
    setWindowTitle(QStringLiteral("O programe ..."));
    LObr = new QLabel(this);
    LObr->setPixmap(Obrazok(96));
    LNazov = new QLabel(QStringLiteral("Morvane"), this);
    QFont big = LNazov->font();
    // The sizes are multiples of the font in use, so both lines follow the user's font setting: 10
    // points give 22 here and 12 for the version.
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    LNazov->setFont(big);
    LVerzia = new QLabel(QString::fromUtf8(help::kVerzia), this);
    QFont mid = LVerzia->font();
    mid.setPointSizeF(mid.pointSizeF() * 1.2);
    LVerzia->setFont(mid);
    // The gradient behind the labels is the same in light and dark themes, so their text colour is
    // fixed too.
    for (QLabel* l : {LNazov, LVerzia}) {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout();
    // Equal stretches above and below keep the two lines centred beside the picture.
    texts->addStretch(1);
    texts->addWidget(LNazov);
    texts->addWidget(LVerzia);
    texts->addStretch(1);
    auto* top = new QHBoxLayout();
    top->addWidget(LObr);
    top->addSpacing(16);
    top->addLayout(texts, 1);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(24, 24, 24, 16);
    lay->addLayout(top);
    lay->addSpacing(12);
    lay->addWidget(ok, 0, Qt::AlignRight);
    setMinimumWidth(380);
}

void TAbo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(0x1F, 0x4E, 0x8C));
    g.setColorAt(1, QColor(0x6F, 0xB1, 0xE8));
    p.fillRect(rect(), g);
}

QPixmap TAbo::Obrazok(int size) {
    QPixmap pm(size, size);
    // A new pixmap has undefined content, so it is cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates are fractions of the side: at size 96 the sheet runs from 17.28 to 80.64 across.
    const qreal s = size;
    // A sheet of paper with its corner turned down, ruled lines and a bold M.
    QPainterPath sheet;
    sheet.moveTo(s * 0.18, s * 0.06);
    sheet.lineTo(s * 0.66, s * 0.06);
    sheet.lineTo(s * 0.84, s * 0.24);
    sheet.lineTo(s * 0.84, s * 0.94);
    sheet.lineTo(s * 0.18, s * 0.94);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x17, 0x3A, 0x6A), s * 0.025));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    QPainterPath corner;
    // The path stays open: its fill closes along the slanted edge, which the sheet's outline has
    // already drawn.
    corner.moveTo(s * 0.66, s * 0.06);
    corner.lineTo(s * 0.66, s * 0.24);
    corner.lineTo(s * 0.84, s * 0.24);
    p.setBrush(QColor(0xD6, 0xE6, 0xF5));
    p.drawPath(corner);
    p.setPen(QPen(QColor(0x9D, 0xB9, 0xD9), s * 0.02));
    for (qreal y : {0.66, 0.74, 0.82}) p.drawLine(QPointF(s * 0.28, s * y), QPointF(s * 0.74, s * y));
    QFont f;
    f.setBold(true);
    // A size in pixels keeps the letter in proportion to the sheet on screens of any resolution;
    // 96 gives 34.
    f.setPixelSize(static_cast<int>(s * 0.36));
    p.setFont(f);
    p.setPen(QColor(0x1F, 0x4E, 0x8C));
    p.drawText(QRectF(s * 0.18, s * 0.16, s * 0.66, s * 0.44), Qt::AlignCenter, QStringLiteral("M"));
    return pm;
}

}  // namespace morvane::forms
