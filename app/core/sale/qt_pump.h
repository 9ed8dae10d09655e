#pragma once
// While the register library waits for a device it pumps the calling thread's messages; this
// hook makes that pump process the Qt events too, so the program's windows repaint and the
// user can abort a sale.
namespace morvane::sale {

// Installs the hook for the process (the program calls it once after creating QApplication).
void InstallQtPumpHook();

}  // namespace morvane::sale
