/*
 * Lets the user edit a working copy of a print template through a tree of bands and objects, a
 * property table and a preview. The selection is the index pair band_/object_ into work_;
 * propsOf() turns it into getters and setters that fill the table and take its edits. An accepted
 * edit changes work_ in place, then rebuildTree() redraws tree and table and refreshPreview()
 * prepares the report again. filling_ is set while code fills the widgets, so that their signals
 * are not taken for user actions. The caller's template changes only in save(), after the file is
 * written.
 */
#include "app/forms/report/TRepDesigner.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/core/utils/dialogs.h"
#include "app/forms/report/PageView.h"

namespace morvane::forms {

using report::Band;
using report::ReportObject;

namespace {

// Ten significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3. The decimal sign is a dot
// whatever the system locale, a form SetNum() reads back.
QString Num(double d) { return QString::number(d, 'g', 10); }

// The setters made here and below hold a reference to the field they write, so they must not be
// used once that field is gone or its vector has moved it. A refused value returns false and
// leaves the field as it was.
std::function<bool(const QString&)> SetNum(double& target, double lo, double hi) {
    return [&target, lo, hi](const QString& v) {
        bool ok = false;
        const double d = QString(v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || d < lo || d > hi) return false;
        target = d;
        return true;
    };
}
std::function<bool(const QString&)> SetText(QString& target) {
    return [&target](const QString& v) { target = v; return true; };
}
std::function<bool(const QString&)> SetFlag(bool& target) {
    return [&target](const QString& v) {
        // Takes the file's form alone; fileValue() turns the table's "áno" and "nie" into "1" and
        // "0" before they get here.
        if (v != QLatin1String("0") && v != QLatin1String("1")) return false;
        target = v == QLatin1String("1");
        return true;
    };
}
std::function<bool(const QString&)> SetColor(QColor& target, bool allowNone) {
    return [&target, allowNone](const QString& v) {
        // An invalid QColor stands for no colour. Without allowNone, empty text goes on to
        // fromString(), gives an invalid colour and is refused.
        if (v.isEmpty() && allowNone) { target = QColor(); return true; }
        const QColor c = QColor::fromString(v);
        if (!c.isValid()) return false;
        target = c;
        return true;
    };
}
// `allowed` holds file values such as "center", compared exactly, case included. It is captured by
// value, so the list from FileValues() may be a temporary.
std::function<bool(const QString&)> SetChoice(QString& target, QStringList allowed) {
    return [&target, allowed](const QString& v) {
        if (!allowed.contains(v)) return false;
        target = v;
        return true;
    };
}

// The values of a switch and of the alignments as the template file writes them, and as the
// property table shows them.
using Choices = QList<std::pair<QString, QString>>;
// The order of the pairs is the order of the entries in the cell's list. The static keeps the
// returned reference valid after the call.
const Choices& Switch() {
    static const Choices c = {{QStringLiteral("0"), QStringLiteral("nie")}, {QStringLiteral("1"), QStringLiteral("áno")}};
    return c;
}
const Choices& Alignments() {
    static const Choices c = {{QStringLiteral("left"), QStringLiteral("vľavo")},
                              {QStringLiteral("center"), QStringLiteral("na stred")},
                              {QStringLiteral("right"), QStringLiteral("vpravo")}};
    return c;
}
const Choices& VerticalAlignments() {
    static const Choices c = {{QStringLiteral("top"), QStringLiteral("hore")},
                              {QStringLiteral("center"), QStringLiteral("na stred")},
                              {QStringLiteral("bottom"), QStringLiteral("dole")}};
    return c;
}
QStringList FileValues(const Choices& choices) {
    QStringList v;
    for (const auto& c : choices) v << c.first;
    return v;
}

// The table's role holding the shown values of a property that is a choice.
constexpr int kChoicesRole = Qt::UserRole + 1;

// A value that is a choice is edited in a list of its shown values; any other is typed.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A cell is a choice when it carries kChoicesRole, which fillProperties() sets; without it the
    // list is empty and the standard editor opens.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QStringList shown = index.data(kChoicesRole).toStringList();
        if (shown.isEmpty()) return QStyledItemDelegate::createEditor(parent, option, index);
        auto* box = new QComboBox(parent);
        box->addItems(shown);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) box->setCurrentText(index.data(Qt::EditRole).toString());
        else QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // The shown text goes into the cell, not the file value; the change then reaches the
        // cellChanged handler, which translates it through fileValue().
        if (auto* box = qobject_cast<QComboBox*>(editor)) model->setData(index, box->currentText(), Qt::EditRole);
        else QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// The order of the entries in the band type box. The enum value travels in the item data, so
// reordering this list does not change which type an entry adds.
const Band::Type kBandTypes[] = {Band::Type::Title, Band::Type::PageHeader, Band::Type::Header, Band::Type::Master,
                                 Band::Type::Detail, Band::Type::Footer, Band::Type::PageFooter, Band::Type::Summary};

}  // namespace

// `tmpl` is kept by reference as well as copied, so it must outlive the dialog. `file` is moved
// from in the initialisers, which is why the title reads file_ and not the parameter.
TRepDesigner::TRepDesigner(report::ReportTemplate& tmpl, QString file, PrepareFn prepare, QWidget* parent)
    : QDialog(parent), original_(tmpl), work_(tmpl), file_(std::move(file)), prepare_(std::move(prepare)) {
    setWindowTitle(QStringLiteral("Návrh tlačovej zostavy - ") + (work_.name.isEmpty() ? file_ : work_.name));
    resize(1200, 800);
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    bandType_ = new QComboBox;
    for (Band::Type t : kBandTypes) bandType_->addItem(report::BandTypeLabel(t), static_cast<int>(t));
    bar->addWidget(bandType_);
    auto addButton = [&](const QString& text, auto fn) {
        auto* b = new QPushButton(text);
        connect(b, &QPushButton::clicked, this, fn);
        bar->addWidget(b);
        return b;
    };
    addButton(QStringLiteral("Pridať pás"), [this] { addBand(static_cast<Band::Type>(bandType_->currentData().toInt())); });
    addButton(QStringLiteral("Text"), [this] { addObject(ReportObject::Kind::Text); });
    addButton(QStringLiteral("Čiara"), [this] { addObject(ReportObject::Kind::Line); });
    addButton(QStringLiteral("Obdĺžnik"), [this] { addObject(ReportObject::Kind::Rect); });
    addButton(QStringLiteral("Obrázok"), [this] { addObject(ReportObject::Kind::Picture); });
    addButton(QStringLiteral("Odstrániť"), [this] { removeSelected(); });
    bar->addStretch();
    addButton(QStringLiteral("Uložiť"), [this] { save(); });
    // Closing does not save: edits made since the last save() are in work_ only and go with the
    // dialog.
    addButton(QStringLiteral("Zavrieť"), [this] { accept(); });
    layout->addLayout(bar);

    auto* split = new QSplitter;
    tree_ = new QTreeWidget;
    tree_->setHeaderLabel(QStringLiteral("Zostava"));
    props_ = new QTableWidget(0, 2);
    // Tab moves on to the next control and the arrow keys within the list: a list that takes
    // Tab cell by cell wraps round and never gives the keyboard back.
    props_->setTabKeyNavigation(false);
    props_->setHorizontalHeaderLabels({QStringLiteral("Vlastnosť"), QStringLiteral("Hodnota")});
    props_->horizontalHeader()->setStretchLastSection(true);
    props_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    props_->setWordWrap(false);
    props_->verticalHeader()->hide();
    // A view does not take ownership of a column delegate, so the table is made its parent.
    props_->setItemDelegateForColumn(1, new ChoiceDelegate(props_));
    auto* left = new QSplitter(Qt::Vertical);
    left->addWidget(tree_);
    left->addWidget(props_);
    split->addWidget(left);
    view_ = new PageView;
    view_->setZoom(0.8);
    split->addWidget(view_);
    split->setStretchFactor(1, 2);
    // Room for the property names and a value beside them.
    split->setSizes({430, 770});
    layout->addWidget(split, 1);
    status_ = new QLabel;
    layout->addWidget(status_);

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // Clearing the tree can report a null item, and the setCurrentItem() in rebuildTree()
        // reports a node band_ and object_ already describe; skipping both lets the selection
        // survive a rebuild.
        if (!item || filling_) return;
        band_ = item->data(0, Qt::UserRole).toInt();
        object_ = item->data(0, Qt::UserRole + 1).toInt();
        fillProperties();
    });
    connect(props_, &QTableWidget::cellChanged, this, [this](int row, int col) {
        if (filling_ || col != 1) return;
        // Name and text are copied out first, because setProperty() refills the table on success
        // and so replaces these items. After a refusal fillProperties() puts the stored value back
        // in the cell, and the message in status_ stays.
        const QString name = props_->item(row, 0)->data(Qt::UserRole).toString();
        if (!setProperty(name, fileValue(name, props_->item(row, 1)->text()))) fillProperties();
    });

    // band_ and object_ are still -1, so this selects the page node and fills the table with its
    // properties.
    rebuildTree();
    refreshPreview();
}

// Lists the properties of the page (b < 0), of a band (o < 0) or of an object. Getters and setters
// refer straight into work_, so a list is good only until bands or objects are added or removed;
// callers build a fresh one for each use. Indices of 0 and above must exist, as they are not
// checked here; select() sees to that for indices that are too large.
std::vector<TRepDesigner::Prop> TRepDesigner::propsOf(int b, int o) {
    std::vector<Prop> p;
    auto add = [&p](const char* name, const char* label, std::function<QString()> get, std::function<bool(const QString&)> set) {
        p.push_back({QString::fromLatin1(name), QString::fromUtf8(label), {}, std::move(get), std::move(set)});
    };
    auto addChoice = [&p](const char* name, const char* label, std::function<QString()> get, const Choices& choices,
                          std::function<bool(const QString&)> set) {
        p.push_back({QString::fromLatin1(name), QString::fromUtf8(label), choices, std::move(get), std::move(set)});
    };
    auto addSwitch = [&addChoice](const char* name, const char* label, bool& target) {
        // QString::number() gives "0" or "1" for a bool, the very texts SetFlag() takes.
        addChoice(name, label, [&target] { return QString::number(target); }, Switch(), SetFlag(target));
    };
    // The first argument is the key setProperty() looks for, and its meaning depends on the node:
    // "width" is the paper width here but the line thickness on an object, whose own width is "w".
    if (b < 0) {
        auto& pg = work_.page;
        add("name", "Názov zostavy", [this] { return work_.name; }, SetText(work_.name));
        add("width", "Šírka strany (mm)", [&pg] { return Num(pg.width); }, SetNum(pg.width, 10, 2000));
        add("height", "Výška strany (mm)", [&pg] { return Num(pg.height); }, SetNum(pg.height, 10, 2000));
        add("left", "Ľavý okraj (mm)", [&pg] { return Num(pg.left); }, SetNum(pg.left, 0, 500));
        add("top", "Horný okraj (mm)", [&pg] { return Num(pg.top); }, SetNum(pg.top, 0, 500));
        add("right", "Pravý okraj (mm)", [&pg] { return Num(pg.right); }, SetNum(pg.right, 0, 500));
        add("bottom", "Dolný okraj (mm)", [&pg] { return Num(pg.bottom); }, SetNum(pg.bottom, 0, 500));
        return p;
    }
    Band& band = work_.bands[static_cast<size_t>(b)];
    if (o < 0) {
        add("name", "Názov", [&band] { return band.name; }, SetText(band.name));
        add("height", "Výška (mm)", [&band] { return Num(band.height); }, SetNum(band.height, 0, 2000));
        add("dataset", "Údaje", [&band] { return band.dataset; }, SetText(band.dataset));
        add("for", "Patrí k pásu", [&band] { return band.forBand; }, SetText(band.forBand));
        add("visible", "Tlačiť, keď platí", [&band] { return band.visible; }, SetText(band.visible));
        addSwitch("stretch", "Rásť s textom", band.stretch);
        return p;
    }
    ReportObject& ob = band.objects[static_cast<size_t>(o)];
    add("name", "Názov", [&ob] { return ob.name; }, SetText(ob.name));
    // x and y may be negative, w and h may not. A height of 0 has to stay allowed, as addObject()
    // gives it to a new line.
    add("x", "Zľava (mm)", [&ob] { return Num(ob.x); }, SetNum(ob.x, -2000, 2000));
    add("y", "Zhora (mm)", [&ob] { return Num(ob.y); }, SetNum(ob.y, -2000, 2000));
    add("w", "Šírka (mm)", [&ob] { return Num(ob.w); }, SetNum(ob.w, 0, 2000));
    add("h", "Výška (mm)", [&ob] { return Num(ob.h); }, SetNum(ob.h, 0, 2000));
    if (ob.kind == ReportObject::Kind::Picture) add("source", "Obrázok z", [&ob] { return ob.source; }, SetText(ob.source));
    if (ob.kind == ReportObject::Kind::Text) {
        add("text", "Text", [&ob] { return ob.text; }, SetText(ob.text));
        add("font", "Písmo", [&ob] { return ob.font; }, SetText(ob.font));
        add("size", "Veľkosť písma (body)", [&ob] { return Num(ob.size); }, SetNum(ob.size, 1, 400));
        addSwitch("bold", "Tučné", ob.bold);
        addSwitch("italic", "Kurzíva", ob.italic);
        addSwitch("underline", "Podčiarknuté", ob.underline);
        addChoice("align", "Zarovnanie", [&ob] { return ob.align; }, Alignments(), SetChoice(ob.align, FileValues(Alignments())));
        addChoice("valign", "Zvislé zarovnanie", [&ob] { return ob.valign; }, VerticalAlignments(),
                  SetChoice(ob.valign, FileValues(VerticalAlignments())));
        addSwitch("wrap", "Zalamovať riadky", ob.wrap);
        addSwitch("stretch", "Rásť s textom", ob.stretch);
        addSwitch("skipempty", "Vynechať prázdne riadky", ob.skipEmpty);
        addSwitch("frame", "Rámček", ob.frame);
    }
    // Empty text is refused here but means no fill in the next property. That getter tests
    // isValid() because name() of an invalid colour would read as black, "#000000".
    add("color", "Farba", [&ob] { return ob.color.name(); }, SetColor(ob.color, false));
    if (ob.kind == ReportObject::Kind::Text || ob.kind == ReportObject::Kind::Rect)
        add("fill", "Výplň", [&ob] { return ob.fill.isValid() ? ob.fill.name() : QString(); }, SetColor(ob.fill, true));
    if (ob.kind != ReportObject::Kind::Picture)
        add("width", "Hrúbka čiary (mm)", [&ob] { return Num(ob.lineWidth); }, SetNum(ob.lineWidth, 0, 50));
    return p;
}

// Rebuilds the tree from work_ and finds the current node again by band_ and object_. The indices
// stored in the items are their only link to work_, and adding or removing shifts them, so this
// must follow such a change. It ends by filling the property table.
void TRepDesigner::rebuildTree() {
    filling_ = true;
    tree_->clear();
    auto* root = new QTreeWidgetItem(tree_, {QStringLiteral("Strana (%1)").arg(work_.name)});
    root->setData(0, Qt::UserRole, -1);
    root->setData(0, Qt::UserRole + 1, -1);
    // The page node stays current when band_ and object_ match no other node.
    QTreeWidgetItem* current = root;
    for (size_t b = 0; b < work_.bands.size(); ++b) {
        const Band& band = work_.bands[b];
        auto* bi = new QTreeWidgetItem(root, {report::BandTypeLabel(band.type) + QStringLiteral(": ") + band.name +
                                              (band.dataset.isEmpty() ? QString() : QStringLiteral(" [") + band.dataset + QLatin1Char(']'))});
        bi->setData(0, Qt::UserRole, static_cast<int>(b));
        bi->setData(0, Qt::UserRole + 1, -1);
        if (band_ == static_cast<int>(b) && object_ < 0) current = bi;
        for (size_t o = 0; o < band.objects.size(); ++o) {
            const ReportObject& ob = band.objects[o];
            // Line breaks are replaced before the cut to 40 characters, so a separator counts as
            // three of them: a text of "Spolu" and "EUR" on two lines shows as "Spolu · EUR".
            QString label = report::ObjectKindLabel(ob.kind);
            if (!ob.name.isEmpty()) label += QStringLiteral(": ") + ob.name;
            // A text of several lines shows on one line of the tree.
            if (ob.kind == ReportObject::Kind::Text)
                label += QStringLiteral(" \"") + QString(ob.text).replace(QLatin1Char('\n'), QStringLiteral(" · ")).left(40) + QLatin1Char('"');
            auto* oi = new QTreeWidgetItem(bi, {label});
            oi->setData(0, Qt::UserRole, static_cast<int>(b));
            oi->setData(0, Qt::UserRole + 1, static_cast<int>(o));
            if (band_ == static_cast<int>(b) && object_ == static_cast<int>(o)) current = oi;
        }
    }
    tree_->expandAll();
    // Done while filling_ is still set; otherwise the signal would fill the table here and the
    // call below would fill it again.
    tree_->setCurrentItem(current);
    filling_ = false;
    fillProperties();
}

void TRepDesigner::fillProperties() {
    filling_ = true;
    const auto props = propsOf(band_, object_);
    props_->setRowCount(static_cast<int>(props.size()));
    for (size_t i = 0; i < props.size(); ++i) {
        auto* name = new QTableWidgetItem(props[i].label);
        // The file's name of the property goes along unseen, since the cellChanged handler needs
        // it and the label is only for reading. With ItemIsEnabled as the sole flag the cell can
        // be neither edited nor selected.
        name->setData(Qt::UserRole, props[i].name);
        name->setFlags(Qt::ItemIsEnabled);
        auto* value = new QTableWidgetItem(shownValue(props[i], props[i].get()));
        if (!props[i].choices.isEmpty()) {
            QStringList shown;
            for (const auto& c : props[i].choices) shown << c.second;
            // This role is what makes ChoiceDelegate open a list for the cell instead of a text
            // field.
            value->setData(kChoicesRole, shown);
            name->setToolTip(shown.join(QStringLiteral(", ")));
            value->setToolTip(name->toolTip());
        }
        // setItem() deletes the item it replaces and reports a cell change, which filling_ keeps
        // from coming back as an edit.
        props_->setItem(static_cast<int>(i), 0, name);
        props_->setItem(static_cast<int>(i), 1, value);
    }
    filling_ = false;
}

// An index that is too large falls back to the parent node. With three bands, select(5, 2) ends at
// -1/-1, the page; select(1, 9) on a band with four objects ends at 1/-1, the band itself. The
// band is settled first because the object test reads that band.
void TRepDesigner::select(int band, int object) {
    if (band >= static_cast<int>(work_.bands.size())) band = -1;
    if (band < 0 || object >= static_cast<int>(work_.bands[static_cast<size_t>(band)].objects.size())) object = -1;
    band_ = band;
    object_ = object;
    rebuildTree();
}

// For an alignment, "center" gives "na stred". A value outside the choices, or a property without
// choices, is returned as it is.
QString TRepDesigner::shownValue(const Prop& p, const QString& value) {
    for (const auto& [file, shown] : p.choices)
        if (file == value) return shown;
    return value;
}

QString TRepDesigner::fileValue(const QString& name, const QString& shown) {
    for (const auto& p : propsOf(band_, object_)) {
        if (p.name != name) continue;
        // Blanks around the text and letter case do not matter here: " Áno " gives "1". Text that
        // matches no choice is returned as typed, and the setter decides whether to take it.
        for (const auto& [file, text] : p.choices)
            if (text.compare(shown.trimmed(), Qt::CaseInsensitive) == 0) return file;
    }
    return shown;
}

// Returns false both for a refused value, with a message in status_, and for a name the selected
// node does not have, without one.
bool TRepDesigner::setProperty(const QString& name, const QString& value) {
    for (auto& p : propsOf(band_, object_)) {
        if (p.name != name) continue;
        if (!p.set(value)) {
            status_->setText(QStringLiteral("Nesprávna hodnota vlastnosti %1").arg(p.label));
            return false;
        }
        // The tree is rebuilt because its labels show names, datasets and texts. A refusal leaves
        // before refreshPreview(), which would replace the message with the page count.
        rebuildTree();
        refreshPreview();
        return true;
    }
    return false;
}

void TRepDesigner::addBand(Band::Type type) {
    Band b;
    b.type = type;
    // The number is the count including the new band: with three bands present the next is "Pás4".
    // It goes to the end and becomes the selected node.
    b.name = QStringLiteral("Pás%1").arg(work_.bands.size() + 1);
    b.height = 10;
    work_.bands.push_back(b);
    band_ = static_cast<int>(work_.bands.size()) - 1;
    object_ = -1;
    rebuildTree();
    refreshPreview();
}

void TRepDesigner::addObject(ReportObject::Kind kind) {
    if (band_ < 0) {
        status_->setText(QStringLiteral("Najskôr vyberte pás."));
        return;
    }
    ReportObject o;
    o.kind = kind;
    // Starting sizes in millimetres: a line is 50 by 0, a text or rectangle 40 by 5, a picture 40
    // by 20.
    o.w = kind == ReportObject::Kind::Line ? 50 : 40;
    o.h = kind == ReportObject::Kind::Line ? 0 : 5;
    if (kind == ReportObject::Kind::Text) o.text = QStringLiteral("Text");
    if (kind == ReportObject::Kind::Picture) { o.source = QStringLiteral("Fir.\"Logo\""); o.h = 20; }
    auto& objects = work_.bands[static_cast<size_t>(band_)].objects;
    objects.push_back(o);
    object_ = static_cast<int>(objects.size()) - 1;
    rebuildTree();
    refreshPreview();
}

// The selection moves up to the parent, so it never points at the removed place: from an object to
// its band, from a band to the page. The page node itself cannot be removed.
void TRepDesigner::removeSelected() {
    if (band_ < 0) return;
    auto& bands = work_.bands;
    if (object_ >= 0) {
        auto& objects = bands[static_cast<size_t>(band_)].objects;
        objects.erase(objects.begin() + object_);
        object_ = -1;
    } else {
        bands.erase(bands.begin() + band_);
        band_ = -1;
    }
    rebuildTree();
    refreshPreview();
}

void TRepDesigner::refreshPreview() {
    try {
        // Without a prepare function the preview is an empty report and the status shows 0 pages.
        preview_ = prepare_ ? prepare_(work_) : report::PreparedReport{};
        status_->setText(QStringLiteral("Strán: %1").arg(preview_.pages.size()));
    } catch (const std::exception& e) {
        // A half-typed expression is normal while editing: say what is wrong, keep editing.
        preview_ = {};
        status_->setText(QString::fromUtf8(e.what()));
    }
    view_->setReport(&preview_, {});
    // Back to the first page after each refresh, since the new report may have fewer pages than
    // the one shown before.
    view_->setPage(0);
}

bool TRepDesigner::save() {
    try {
        work_.save(file_);
    } catch (const std::exception& e) {
        utils::SpravaChyba(QString::fromUtf8(e.what()));
        return false;
    }
    // Reached only when the file was written. After a failed write the caller's template keeps its
    // old content and work_ keeps the edits, so saving can be tried again.
    original_ = work_;
    status_->setText(QStringLiteral("Uložené: %1").arg(file_));
    return true;
}

}  // namespace morvane::forms
