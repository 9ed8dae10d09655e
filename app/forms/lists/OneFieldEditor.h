#pragma once
// An editor of one text field of a row in edit or insert (a group's name, a specification):
// Save writes the edit-log row and saves, Back cancels.
#include <QDialog>

class QLineEdit;

namespace morvane::startup { class TTab; }

namespace morvane::forms {

class TxBut;

class OneFieldEditor : public QDialog {
    Q_OBJECT
public:
    OneFieldEditor(startup::TTab& tab, const QString& table, const QString& field, const QString& title,
                   const QString& label, const QString& objectName, QWidget* parent);

    QLineEdit* EPopis;
    TxBut* xBut;

    void uloz();
    void reject() override;

private:
    startup::TTab& tab_;
    QString table_, field_;
    QString empty_;   // what it says when the field is left empty
};

// "Skupina" of the address book (AdS.Nazov).
class TEdAdS : public OneFieldEditor {
    Q_OBJECT
public:
    explicit TEdAdS(startup::TTab& tab, QWidget* parent = nullptr);
};

// "Skupina" of the catalogue (UsS.Popis).
class TEdUsS : public OneFieldEditor {
    Q_OBJECT
public:
    explicit TEdUsS(startup::TTab& tab, QWidget* parent = nullptr);
};

// "Špecifikácia" of documents (Spc.Popis).
class TEdSpc : public OneFieldEditor {
    Q_OBJECT
public:
    explicit TEdSpc(startup::TTab& tab, QWidget* parent = nullptr);
};

}  // namespace morvane::forms
