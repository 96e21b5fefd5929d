#pragma once
// Puts the service windows of this subsystem into the main window's hooks:
// port test, COM port list, packet console and bus scan.
namespace kelvo::ui {

void installDiagnosticsHooks();

} // namespace kelvo::ui
