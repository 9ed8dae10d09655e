#pragma once
// The program's application object. A storage failure that no form caught (a damaged page met
// while a list paints, a table that fails in a handler) must not end the program with the
// storage layer's English text: it is told in Slovak, with the offer of the database check, and
// only the action that met it stops.
#include <QApplication>

namespace morvane::forms {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace morvane::forms
