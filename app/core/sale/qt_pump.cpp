/*
 * Registers a callback with the platform's message pump that runs pending Qt events, doing nothing
 * while no application object exists.
 */
#include "app/core/sale/qt_pump.h"

#include <QCoreApplication>

#include "platform/messages.h"

namespace morvane::sale {

namespace {
void ProcessQtEvents(void*) {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}
}  // namespace

void InstallQtPumpHook() { platform::SetPumpHook(&ProcessQtEvents, nullptr); }

}  // namespace morvane::sale
