/*
 * Wraps Qt's event delivery so that a DbError escaping from a handler is reported and the event
 * loop goes on; other exceptions pass through.
 */
#include "app/forms/dialogs/application.h"

#include "app/core/database/storage_failure.h"
#include "app/core/dataset/table.h"

namespace morvane::forms {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const dataset::DbError& e) {
        database::ReportFailure(e);
        // The event counts as handled, though its handler was cut short.
        return true;
    }
}

}  // namespace morvane::forms
