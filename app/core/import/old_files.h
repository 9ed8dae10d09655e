#pragma once
// The four files of the older program that the import reads, as data: each file's name, the
// fields the import takes from it and the index its rows are read in.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>
#include <vector>

namespace morvane::import {

// What a field must hold for the import; a file whose field holds something else is refused.
enum class Want { Text, Integer, Money, Date, Boolean };

struct OldColumn {
    const char* name;
    Want want;
};

struct OldFileSpec {
    const char* fileName;         // as the older program names it
    const char* dataSet;
    const char* index;
    QList<OldColumn> columns;     // the fields the import reads
    QStringList indexFields;      // the index's fields, in order
};

const OldFileSpec& OldAddresses();   // "Adresár.dat"
const OldFileSpec& OldDocuments();   // "Faktúry.dat"
const OldFileSpec& OldTexts();       // "Texty.dat"
const OldFileSpec& OldAccounts();    // "Ucty.dat"
const QList<const OldFileSpec*>& OldFiles();

// The rows of one old file in index order, each with the layout's columns in their order and
// their values as the import uses them (Text QString, Integer qint64, Money qint64
// ten-thousandths, Date QDate, Boolean bool; null when empty).
struct OldRows {
    const OldFileSpec* spec = nullptr;
    QString path;                 // for messages
    std::vector<QVariantList> rows;
    int column(const char* name) const;   // throws std::out_of_range for a name not in the layout
    const QVariant& value(size_t row, const char* name) const { return rows[row][column(name)]; }
};

class OldFileError : public std::runtime_error {
public:
    explicit OldFileError(const QString& reason) : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

// The path of `fileName` in `folder`, found without regard to case or to how the name's
// accents are composed (and also when the name was written in the old system's code page), as
// the bytes the file system knows it by; empty when there is none.
QByteArray FindOldFile(const QString& folder, const QString& fileName);

// Reads, checks and sorts one old file. Throws OldFileError with the reason.
OldRows LoadOldFile(const QString& folder, const OldFileSpec& spec);

}  // namespace morvane::import
