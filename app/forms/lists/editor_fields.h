#pragma once
// Edits bound to the fields of a row in edit or insert: made with the field's length, filled
// from the row, and written back to it on save.
#include <QList>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace morvane::dataset { class Table; }
namespace morvane::startup { class TTab; }

namespace morvane::forms {

class FieldEdits {
public:
    explicit FieldEdits(dataset::Table& table) : table_(table) {}

    // A line edit for `field`, holding at most the field's length, filled from the row.
    QLineEdit* line(QWidget* parent, const QString& field);
    // A memo for `field`, filled from the row.
    QPlainTextEdit* memo(QWidget* parent, const QString& field);
    // Writes every edit's text to its field.
    void store() const;

private:
    dataset::Table& table_;
    QList<QPair<QString, QLineEdit*>> lines_;
    QList<QPair<QString, QPlainTextEdit*>> memos_;
};

// What the lists show and find a record by must not be left empty (a stray Enter in a fresh
// editor would save a row nobody can tell or find): when `edit` holds nothing but blanks, says
// `message`, puts the cursor there and returns false.
bool Filled(startup::TTab& tab, QLineEdit* edit, const QString& message);
inline const QString kZadajteNazov = QStringLiteral("Zadajte názov !");
inline const QString kZadajtePopis = QStringLiteral("Zadajte popis !");

}  // namespace morvane::forms
