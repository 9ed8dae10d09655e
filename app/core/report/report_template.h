#pragma once
// Report templates: our own XML format (see docs/reports.md), optionally gzip-compressed.
//
// <report name="Faktúra" version="1">
//   <page width="210" height="297" orientation="portrait" left="10" top="10" right="10" bottom="10"/>
//   <band type="title" name="Hlavicka" height="80">
//     <text name="Cislo" x="120" y="0" w="70" h="8" font="Arial" size="14" bold="1" align="right"
//           color="#000000">Faktúra č. [Dok."Cislo"]</text>
//     <picture name="Logo" x="0" y="0" w="40" h="20" source="Fir.&quot;Logo&quot;"/>
//     <line x="0" y="30" w="190" h="0" width="0.3"/>
//     <rect x="0" y="32" w="90" h="40" width="0.2" fill="#eeeeee"/>
//   </band>
//   <band type="header" name="PolozkyHlavicka" for="Polozky" height="6">...</band>
//   <band type="master" name="Polozky" dataset="DoP" height="6" stretch="1">...</band>
//   <band type="footer" name="PolozkySpolu" for="Polozky" height="6">...</band>
//   <band type="summary" ...> <band type="pageHeader" ...> <band type="pageFooter" ...>
// </report>
//
// Lengths are millimetres, font sizes points.
#include <QByteArray>
#include <QColor>
#include <QString>
#include <stdexcept>
#include <vector>

namespace morvane::report {

class TemplateError : public std::runtime_error {
public:
    explicit TemplateError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

struct ReportObject {
    enum class Kind { Text, Picture, Line, Rect };
    Kind kind = Kind::Text;
    QString name;
    double x = 0, y = 0, w = 0, h = 0;
    QString text;                  // Text: literal text with [expressions]
    QString source;                // Picture: expression giving the picture's bytes
    QString font = QStringLiteral("Arial");
    double size = 10;              // points
    bool bold = false, italic = false, underline = false;
    QColor color = Qt::black;      // text or line colour
    QColor fill;                   // background; invalid = none
    QString align = QStringLiteral("left");   // left, center, right
    QString valign = QStringLiteral("top");   // top, center, bottom
    bool wrap = false;
    bool stretch = false;          // grows the band to fit its wrapped text
    bool skipEmpty = false;        // Text: lines whose expressions all come out empty are left out
    double lineWidth = 0.2;        // mm, lines and frames
    bool frame = false;            // Text: a frame around it
};

struct Band {
    enum class Type { Title, PageHeader, Header, Master, Detail, Footer, PageFooter, Summary };
    Type type = Type::Title;
    QString name;
    double height = 10;
    QString dataset;               // Master, Detail
    QString forBand;               // Header, Footer: the data band they belong to
    QString visible;               // expression; empty = always
    bool stretch = false;
    std::vector<ReportObject> objects;
};

struct PageSetup {
    double width = 210, height = 297;   // A4
    bool landscape = false;
    double left = 10, top = 10, right = 10, bottom = 10;
};

struct ReportTemplate {
    QString name;                  // report name (the PDF subject)
    PageSetup page;
    std::vector<Band> bands;
    bool gzipped = false;          // read from a compressed file; saved back compressed

    // Reads a template file or bytes; throws TemplateError for anything malformed.
    static ReportTemplate Load(const QString& path);
    static ReportTemplate FromBytes(const QByteArray& bytes);
    QByteArray toBytes() const;    // XML, compressed when `gzipped`
    void save(const QString& path) const;   // throws TemplateError when it cannot be written

    const Band* band(const QString& name) const;
};

QString BandTypeName(Band::Type t);          // as the file writes it ("pageHeader")
QString ObjectKindName(ReportObject::Kind k);
QString BandTypeLabel(Band::Type t);         // as the user reads it ("Hlavička strany")
QString ObjectKindLabel(ReportObject::Kind k);

// Gzip helpers (limited output size, so a small bomb cannot fill the memory).
bool IsGzip(const QByteArray& bytes);
QByteArray Gunzip(const QByteArray& bytes, qsizetype limit);
QByteArray Gzip(const QByteArray& bytes);

}  // namespace morvane::report
