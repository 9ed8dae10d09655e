#pragma once
// Definitions a table carries with it: typed fields with their sizes, named (possibly
// compound, possibly case-insensitive) indexes, the index in use when the table opens, and the
// calculated fields that are computed whenever a row is read.
#include <QString>
#include <QStringList>
#include <QList>

namespace morvane::dataset {

enum class FieldType {
    AutoInc,   // 32-bit, assigned on insert, never reused
    String,    // at most `size` characters
    Smallint,  // 16-bit signed
    Integer,   // 32-bit signed
    Largeint,  // 64-bit signed
    Boolean,
    Date,      // QDate
    DateTime,  // QDateTime
    Currency,  // fixed point, ten-thousandths in a qint64
    Memo,      // text of any length
    Blob,      // bytes
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;  // characters for String; 0 otherwise
};

struct IndexDef {
    QString name;
    QStringList fields;
    bool caseInsensitive = false;  // text fields compare in the Slovak collation, case ignored
    bool compressed = false;       // kept as a property of the definition; storage decides
    // The file keeps how many rows hold each key of this index (a small table the file's own
    // triggers keep in step with every insert, delete and key change, whoever writes): a view
    // of the index then knows its length, and where each key's rows begin, without walking
    // its row ids. Not for a case-insensitive index.
    bool counted = false;
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;        // stored fields, in order
    QList<IndexDef> indexes;
    QString currentIndex;          // in use when the table opens; empty = natural (row) order
    QList<FieldDef> calcFields;    // computed on every read by the table's calc handler
    int blobBlockSize = 64;

    const FieldDef* field(const QString& name) const;      // stored field or nullptr
    const FieldDef* calcField(const QString& name) const;  // calculated field or nullptr
    const IndexDef* index(const QString& name) const;
    QString autoIncField() const;  // name of the AutoInc field, empty when none
};

// The storage column type and the range a value of the field must fit.
bool IsTextType(FieldType t);

}  // namespace morvane::dataset
