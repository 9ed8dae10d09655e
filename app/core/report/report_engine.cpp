#include "app/core/report/report_engine.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>

#include <cmath>
#include <optional>
#include <unordered_map>

#include "app/core/report/wrapped_text.h"

namespace morvane::report {

QFont ReportFont(const QString& family, double points, bool bold, bool italic, bool underline) {
    QFont f(family.isEmpty() ? QStringLiteral("Arial") : family);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 25.4 / 72.0 * kUnitsPerMm))));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

namespace {

quint8 AlignCode(const QString& a) {
    if (a == QLatin1String("center")) return 1;
    if (a == QLatin1String("right")) return 2;
    return 0;
}
quint8 VAlignCode(const QString& a) {
    if (a == QLatin1String("center")) return 1;
    if (a == QLatin1String("bottom")) return 2;
    return 0;
}

// A fault of an expression, told with the band it is in, so the user knows where to look. A
// band placed while another is being placed (a page header on a new page) keeps its own name.
class BandFault : public ExprError {
public:
    BandFault(const Band& b, const std::exception& e)
        : ExprError(BandTypeLabel(b.type) + (b.name.isEmpty() ? QString() : QStringLiteral(" „%1“").arg(b.name)) +
                    QStringLiteral(": ") + QString::fromUtf8(e.what())) {}
};

// Texts and pictures of a band, parsed once per preparation.
struct CompiledObject {
    const ReportObject* obj;
    TextTemplate text;
};
struct CompiledBand {
    const Band* band;
    Expression visible;
    std::vector<CompiledObject> objects;
};

// Stretched texts measured, by object and text: both passes of a preparation measure the same
// texts, and an item list repeats descriptions, so each distinct text is laid out once. The lines
// laid out to measure a text go with its prepared item, so the export draws them without shaping
// the text again; a text they cannot be kept for is measured by boundingRect, as it always was.
class TextHeights {
public:
    struct Measured {
        double height = 0;   // mm, with the half millimetre below the text
        std::shared_ptr<const WrappedText> wrapped;
    };
    Measured measure(const ReportObject& o, const QString& text) {
        Entry& e = byObject_[&o];
        if (const auto it = e.texts.constFind(text); it != e.texts.cend()) return *it;
        if (!e.wrapper) e.wrapper.emplace(ReportFont(o.font, o.size, o.bold, o.italic, o.underline));
        Measured m;
        m.wrapped = e.wrapper->wrap(o.w * kUnitsPerMm, text);
        double units = 0;
        if (m.wrapped) {
            units = m.wrapped->height;
            // Kept lines cost about 1 KB a text: a long list of distinct texts keeps only its first
            // ones, and the rest are drawn by drawText as before (the height is the same either way).
            if (kept_ < kMaxKeptLayouts) ++kept_;
            else m.wrapped.reset();
        } else {
            if (!e.metrics) e.metrics.emplace(e.wrapper->font());
            units = e.metrics->boundingRect(QRectF(0, 0, o.w * kUnitsPerMm, 1e7), Qt::TextWordWrap | Qt::AlignLeft, text).height();
        }
        m.height = units / kUnitsPerMm + 0.5;
        return *e.texts.insert(text, std::move(m));
    }
    double height(const ReportObject& o, const QString& text) { return measure(o, text).height; }

private:
    struct Entry {
        std::optional<TextWrapper> wrapper;
        std::optional<QFontMetricsF> metrics;
        QHash<QString, Measured> texts;
    };
    std::unordered_map<const ReportObject*, Entry> byObject_;
    static constexpr int kMaxKeptLayouts = 5000;
    int kept_ = 0;
};

// A pass either lays out everything (`Full`) or only what decides where bands and pages break
// (`PagesOnly`): the first pass of a preparation only counts the pages, so it leaves out the
// texts whose height cannot change and the pictures.
enum class Pass { Full, PagesOnly };

// The page count of a pass that does not know it yet.
constexpr int kPagesUnknown = -1;

// A text that printed TotalPages before the count was known, to be evaluated again once it is:
// where it is on the page, and the page number and line it was evaluated with.
struct PendingText {
    size_t page = 0, item = 0;
    const CompiledObject* object = nullptr;
    int pageNo = 0, line = 0;
};

class Preparer : public EvalContext {
public:
    Preparer(const ReportTemplate& t, ReportData& d, int totalPages, Pass pass, TextHeights& heights)
        : t_(t), d_(d), totalPages_(totalPages), pass_(pass), heights_(heights) {
        for (const Band& b : t.bands) {
            try {
                CompiledBand cb{&b, b.visible.isEmpty() ? Expression() : Expression::Parse(b.visible), {}};
                for (const ReportObject& o : b.objects) {
                    const QString& src = o.kind == ReportObject::Kind::Picture ? o.source : o.text;
                    cb.objects.push_back({&o, o.kind == ReportObject::Kind::Picture
                                                  ? TextTemplate::Parse(src.startsWith(QLatin1Char('[')) ? src : QLatin1Char('[') + src + QLatin1Char(']'))
                                                  : o.kind == ReportObject::Kind::Text ? TextTemplate::Parse(src) : TextTemplate()});
                }
                mostObjects_ = std::max(mostObjects_, cb.objects.size());
                compiled_.push_back(std::move(cb));
            } catch (const ExprError& e) {
                throw BandFault(b, e);
            }
        }
    }

    // Every dataset is told the fields the template names in it before the first is read.
    void announceFields() const {
        std::vector<FieldRef> refs;
        for (const CompiledBand& b : compiled_) {
            b.visible.fieldsRead(refs);
            for (const CompiledObject& o : b.objects) o.text.fieldsRead(refs);
        }
        std::map<QString, QStringList> byDataset;
        for (const FieldRef& r : refs) {
            QStringList& fields = byDataset[r.dataset];
            if (!fields.contains(r.field)) fields << r.field;
        }
        for (const auto& [name, fields] : byDataset)
            if (const auto it = d_.datasets.find(name); it != d_.datasets.end()) it->second->willRead(fields);
    }

    PreparedReport run() {
        rep_.name = t_.name;
        announceFields();
        // Every dataset is given back where the program had it.
        std::map<QString, QVariant> saved;
        for (auto& [name, ds] : d_.datasets) saved[name] = ds->position();
        try {
            layout();
        } catch (...) {
            restore(saved);
            throw;
        }
        restore(saved);
        return std::move(rep_);
    }

    // A master moved back reloads its details, so a second round puts the details back too.
    void restore(std::map<QString, QVariant>& saved) {
        for (int round = 0; round < 2; ++round)
            for (auto& [name, ds] : d_.datasets) ds->setPosition(saved[name]);
    }

    // ----- EvalContext -----
    Value field(const QString& dataset, const QString& field) override {
        ++dataReads_;
        ReportDataset* ds = find(dataset);
        if (!ds->hasField(field)) throw ExprError(QStringLiteral("Neznáme pole %1.\"%2\"").arg(dataset, field));
        if (ds->eof()) return {};
        return ds->value(field);
    }
    bool variable(const QString& name, Value& out) override {
        if (name.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0) { out = Value::Integer(pageNo()); return true; }
        if (name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0) {
            if (totalPages_ == kPagesUnknown) ++totalReads_;
            out = Value::Integer(std::max(totalPages_, 0));
            return true;
        }
        if (name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) { out = Value::DateV(d_.today); return true; }
        if (name.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0) { out = Value::Text(d_.now.toString(QStringLiteral("H:mm"))); return true; }
        if (name.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0) { out = Value::Integer(line_); return true; }
        auto it = d_.variables.constFind(name);
        if (it == d_.variables.constEnd()) return false;
        out = *it;
        return true;
    }
    Value aggregate(bool count, const NodePtr& expr, const QString& dataset) override {
        const QString name = dataset.isEmpty() ? defaultDataset_ : dataset;
        ++dataReads_;
        if (name.isEmpty()) throw ExprError(QStringLiteral("SUM/COUNT potrebuje údaje (napr. SUM(x, 'DoP'))"));
        // A sum inside a sum multiplies the rows read with every level; a template could
        // stall the program that way, so aggregates do not nest.
        if (inAggregate_) throw ExprError(QStringLiteral("SUM/COUNT nemôže byť vo vnútri SUM"));
        ReportDataset* ds = find(name);
        const QVariant pos = ds->position();
        amounts::Money total;
        inAggregate_ = true;
        struct Reset { bool& flag; ~Reset() { flag = false; } } reset{inAggregate_};
        try {
            for (ds->first(); !ds->eof(); ds->next()) {
                if (count) { total = AddNumbers(total, amounts::Money::FromUnits(1)); continue; }
                const Value v = Expression::Eval(expr, *this);
                if (v.type == Value::Type::Number) total = AddNumbers(total, v.num);
                else if (v.type != Value::Type::Null) throw ExprError(QStringLiteral("SUM sčíta len čísla"));
            }
        } catch (...) {
            ds->setPosition(pos);
            throw;
        }
        ds->setPosition(pos);
        return Value::Number(total);
    }

private:
    ReportDataset* find(const QString& name) {
        auto it = d_.datasets.find(name);
        if (it == d_.datasets.end()) throw ExprError(QStringLiteral("Neznáme údaje %1").arg(name));
        return it->second;
    }
    int pageNo() const { return pageOverride_ >= 0 ? pageOverride_ : static_cast<int>(rep_.pages.size()); }
    const CompiledBand* bandOfType(Band::Type type) const {
        for (const auto& b : compiled_) if (b.band->type == type) return &b;
        return nullptr;
    }
    double bottomLimit() const {
        const CompiledBand* pf = bandOfType(Band::Type::PageFooter);
        return t_.page.height - t_.page.bottom - (pf ? pf->band->height : 0);
    }

    void newPage() {
        if (!rep_.pages.empty()) finishPage();
        if (rep_.pages.size() >= 100000) throw TemplateError(QStringLiteral("Zostava má príliš veľa strán"));
        PreparedPage p;
        // A page mostly holds as many items as the fullest page before it: its list is made that
        // long at once rather than grown through every smaller size, with room for the band that
        // is put on it to be measured and then moves on to the next page.
        if (mostItems_ > 0) p.items.reserve(mostItems_ + mostObjects_);
        p.width = t_.page.width;
        p.height = t_.page.height;
        p.left = t_.page.left;
        p.top = t_.page.top;
        p.right = t_.page.right;
        p.bottom = t_.page.bottom;
        rep_.pages.push_back(std::move(p));
        y_ = t_.page.top;
        pageOpen_ = true;
        if (const CompiledBand* ph = bandOfType(Band::Type::PageHeader)) place(*ph, false);
        for (const CompiledBand* h : activeHeaders_) place(*h, false);
        contentOnPage_ = false;   // headers alone do not make a page worth leaving
    }
    void finishPage() {
        if (!pageOpen_) return;
        pageOpen_ = false;
        if (const CompiledBand* pf = bandOfType(Band::Type::PageFooter)) {
            y_ = t_.page.height - t_.page.bottom - pf->band->height;
            place(*pf, false);
        }
        mostItems_ = std::max(mostItems_, rep_.pages.back().items.size());
    }

    // Lays the band's objects out at the current position, appending them to `out`; returns its
    // height.
    double measure(const CompiledBand& b, std::vector<PreparedItem>& out, std::vector<PendingText>& pending) {
        double height = b.band->height;
        const bool pagesOnly = pass_ == Pass::PagesOnly;
        for (const CompiledObject& co : b.objects) {
            const ReportObject& o = *co.obj;
            if (pagesOnly) {
                // Only a stretched text can make its band taller.
                if (o.kind == ReportObject::Kind::Text && o.stretch && o.wrap) {
                    const QString text = co.text.evaluate(*this, o.skipEmpty);
                    if (!text.isEmpty() && b.band->stretch)
                        height = std::max(height, o.y + std::max(o.h, heights_.height(o, text)));
                }
                continue;
            }
            PreparedItem& it = out.emplace_back();   // made in its place: items are large
            it.rect = QRectF(o.x, o.y, o.w, o.h);
            it.color = o.color.rgba();
            it.fill = o.fill.isValid() ? o.fill.rgba() : 0;
            it.lineWidth = o.lineWidth;
            switch (o.kind) {
            case ReportObject::Kind::Line: it.kind = PreparedItem::Kind::Line; break;
            case ReportObject::Kind::Rect: it.kind = PreparedItem::Kind::Rect; break;
            case ReportObject::Kind::Picture: {
                it.kind = PreparedItem::Kind::Picture;
                const Expression* e = co.text.soleExpression();
                const Value v = e ? e->evaluate(*this) : Value();
                if (v.type == Value::Type::Bytes) it.picture = v.bytes;
                if (it.picture.isEmpty()) {    // no logo: nothing is drawn
                    out.pop_back();
                    continue;
                }
                break;
            }
            case ReportObject::Kind::Text: {
                it.kind = PreparedItem::Kind::Text;
                const int totalReads = totalReads_, dataReads = dataReads_;
                it.text = co.text.evaluate(*this, o.skipEmpty);
                // A text that cannot change the layout and reads nothing but variables can
                // take the page count once it is known.
                if (totalReads_ != totalReads && !(o.stretch && o.wrap) && dataReads_ == dataReads) {
                    pending.push_back({0, out.size() - 1, &co, pageNo(), line_});
                    claimedReads_ += totalReads_ - totalReads;
                }
                it.font = o.font;
                it.size = o.size;
                it.bold = o.bold;
                it.italic = o.italic;
                it.underline = o.underline;
                it.wrap = o.wrap;
                it.frame = o.frame;
                it.align = AlignCode(o.align);
                it.valign = VAlignCode(o.valign);
                if (o.stretch && o.wrap && !it.text.isEmpty()) {
                    TextHeights::Measured m = heights_.measure(o, it.text);
                    const double hmm = m.height;
                    it.wrapped = std::move(m.wrapped);
                    if (hmm > o.h) it.rect.setHeight(hmm);
                    if (b.band->stretch) height = std::max(height, o.y + it.rect.height());
                }
                break;
            }
            }
        }
        return height;
    }

    void place(const CompiledBand& b, bool breakable) {
        try {
            placeBand(b, breakable);
        } catch (const BandFault&) {
            throw;
        } catch (const ExprError& e) {
            throw BandFault(*b.band, e);
        }
    }
    void placeBand(const CompiledBand& b, bool breakable) {
        if (!b.visible.isEmpty() && !b.visible.evaluate(*this).truthy()) return;
        // The items go straight into the page's list (items are large, and moving each one from a
        // list of the band's own cost as much as making it); a band that moves to the next page
        // takes its items back out first.
        std::vector<PreparedItem>* items = &rep_.pages.back().items;
        size_t first = items->size();
        std::vector<PendingText> pending;
        double h = measure(b, *items, pending);
        if (breakable && y_ + h > bottomLimit() + 1e-6 && !pageEmpty()) {
            items->erase(items->begin() + static_cast<std::ptrdiff_t>(first), items->end());
            pending.clear();
            newPage();
            items = &rep_.pages.back().items;
            first = items->size();
            h = measure(b, *items, pending);   // Page changed: texts may show it
        }
        for (PendingText& p : pending) {
            p.page = rep_.pages.size() - 1;
            pending_.push_back(p);
        }
        for (size_t i = first; i < items->size(); ++i) (*items)[i].rect.translate(t_.page.left, y_);
        y_ += h;
        contentOnPage_ = true;
    }
    bool pageEmpty() const { return !contentOnPage_; }

    const CompiledBand* attached(Band::Type type, const QString& dataBand) const {
        for (const auto& b : compiled_)
            if (b.band->type == type && b.band->forBand == dataBand) return &b;
        return nullptr;
    }

    void runData(const CompiledBand& data, const std::vector<const CompiledBand*>& details) {
        const CompiledBand* header = attached(Band::Type::Header, data.band->name);
        const CompiledBand* footer = attached(Band::Type::Footer, data.band->name);
        const QString prevDefault = defaultDataset_;
        if (header) { defaultDataset_ = data.band->dataset; place(*header, true); activeHeaders_.push_back(header); }
        auto body = [&] {
            place(data, true);
            for (const CompiledBand* d : details) runData(*d, {});
        };
        if (data.band->dataset.isEmpty()) {
            line_ = 1;
            body();
        } else {
            ReportDataset* ds = find(data.band->dataset);
            const QVariant pos = ds->position();
            int line = 0;
            for (ds->first(); !ds->eof(); ds->next()) {
                line_ = ++line;
                body();
                if (line > 10000000) break;
            }
            ds->setPosition(pos);
        }
        if (header) activeHeaders_.pop_back();
        if (footer) { defaultDataset_ = data.band->dataset; place(*footer, true); }
        defaultDataset_ = prevDefault;
    }

    void layout() {
        QString firstMasterDataset;
        for (const auto& b : compiled_)
            if (b.band->type == Band::Type::Master && firstMasterDataset.isEmpty()) firstMasterDataset = b.band->dataset;
        for (const auto& b : compiled_) {
            if ((b.band->type == Band::Type::Header || b.band->type == Band::Type::Footer) &&
                (!t_.band(b.band->forBand) || (t_.band(b.band->forBand)->type != Band::Type::Master &&
                                               t_.band(b.band->forBand)->type != Band::Type::Detail)))
                throw TemplateError(QStringLiteral("Pás %1 patrí k neznámemu pásu údajov \"%2\"").arg(b.band->name, b.band->forBand));
            if ((b.band->type == Band::Type::Master || b.band->type == Band::Type::Detail) && !b.band->dataset.isEmpty())
                find(b.band->dataset);
        }
        newPage();
        defaultDataset_ = firstMasterDataset;
        if (const CompiledBand* title = bandOfType(Band::Type::Title)) place(*title, true);
        for (size_t i = 0; i < compiled_.size(); ++i) {
            if (compiled_[i].band->type != Band::Type::Master) continue;
            std::vector<const CompiledBand*> details;
            for (size_t j = i + 1; j < compiled_.size() && compiled_[j].band->type != Band::Type::Master; ++j)
                if (compiled_[j].band->type == Band::Type::Detail) details.push_back(&compiled_[j]);
            runData(compiled_[i], details);
        }
        defaultDataset_ = firstMasterDataset;
        if (const CompiledBand* s = bandOfType(Band::Type::Summary)) place(*s, true);
        finishPage();
    }

public:
    // After a pass run without the page count: puts the count into the texts that printed it.
    // False when the count was read where it can move bands or pages, or with the datasets
    // (the pass must then be run again knowing the count).
    bool completeTotalPages(PreparedReport& r) {
        if (totalReads_ != claimedReads_) return false;
        totalPages_ = static_cast<int>(r.pages.size());
        struct Reset { int& page; ~Reset() { page = -1; } } reset{pageOverride_};
        for (const PendingText& p : pending_) {
            pageOverride_ = p.pageNo;
            line_ = p.line;
            const int dataReads = dataReads_;
            QString text;
            try {
                text = p.object->text.evaluate(*this, p.object->obj->skipEmpty);
            } catch (const std::exception&) {
                return false;
            }
            if (dataReads_ != dataReads) return false;
            r.pages[p.page].items[p.item].text = std::move(text);
        }
        return true;
    }

private:
    const ReportTemplate& t_;
    ReportData& d_;
    int totalPages_;
    Pass pass_;
    TextHeights& heights_;
    std::vector<CompiledBand> compiled_;
    PreparedReport rep_;
    double y_ = 0;
    bool pageOpen_ = false;
    bool contentOnPage_ = false;
    bool inAggregate_ = false;
    int line_ = 0;
    int pageOverride_ = -1;
    // Reads of TotalPages while it was not known, those of them in texts completed afterwards,
    // and reads of the datasets: counted to tell whether a pass needs the page count beforehand.
    int totalReads_ = 0, claimedReads_ = 0, dataReads_ = 0;
    std::vector<PendingText> pending_;
    size_t mostItems_ = 0;     // items of the fullest page finished so far
    size_t mostObjects_ = 0;   // objects of the band that has the most
    QString defaultDataset_;
    std::vector<const CompiledBand*> activeHeaders_;

    friend PreparedReport Prepare(const ReportTemplate&, ReportData&);
};

}  // namespace

PreparedReport Prepare(const ReportTemplate& t, ReportData& data) {
    // Texts are measured with the system's fonts, which need the GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw TemplateError(QStringLiteral("Zostavu nemožno pripraviť bez grafického prostredia"));
    if (t.page.height - t.page.top - t.page.bottom < 5 || t.page.width - t.page.left - t.page.right < 5)
        throw TemplateError(QStringLiteral("Okraje strany sú príliš veľké"));
    TextHeights heights;
    // Mostly the page count is printed only by texts that cannot move anything (a footer's
    // "page 2 / 5"): one pass lays the report out and those texts are completed after it.
    try {
        Preparer once(t, data, kPagesUnknown, Pass::Full, heights);
        PreparedReport r = once.run();
        if (once.completeTotalPages(r)) return r;
    } catch (const std::exception&) {
        // Told as the passes below meet it.
    }
    // The count decides the layout: a pass counts the pages first.
    size_t pages = 0;
    try {
        pages = Preparer(t, data, 0, Pass::PagesOnly, heights).run().pages.size();
    } catch (const std::exception&) {
        // A fault met while counting pages is reported as a full pass meets it first (the
        // counting pass skips texts, so it may meet a later fault first).
        pages = Preparer(t, data, 0, Pass::Full, heights).run().pages.size();
    }
    return Preparer(t, data, static_cast<int>(pages), Pass::Full, heights).run();
}

}  // namespace morvane::report
