/*
 * Registers the diagnostics dialogs in the GUI hooks. Each hook builds its dialog on the stack and
 * runs it modally, so the call returns only when the dialog closes.
 */
#include "diagnostics/ui/DiagnosticsHooks.h"

#include "app/ui/GuiHooks.h"
#include "diagnostics/ui/BusScanForm.h"
#include "diagnostics/ui/ComTest.h"
#include "diagnostics/ui/SerTest.h"
#include "diagnostics/ui/UCmdTest.h"

namespace kelvo::ui {

namespace {
template <class Form>
void showModal(QWidget *parent)
{
    Form f(parent);
    f.exec();
}
} // namespace

void installDiagnosticsHooks()
{
    GuiHooks &h = guiHooks();
    h.portTest = &showModal<TTestFrm>;
    h.comPorts = &showModal<TComTestForm>;
    h.packetConsole = &showModal<TTestPacketFrm>;
    h.busScan = [](QWidget *parent, const std::function<void(int)> &useAddress) {
        TBusScanForm f(parent);
        // Each double-clicked address goes to the caller's callback while the dialog stays open.
        // An empty callback is ignored.
        QObject::connect(&f, &TBusScanForm::addressChosen, &f, [useAddress](int a) {
            if (useAddress)
                useAddress(a);
        });
        f.exec();
    };
}

} // namespace kelvo::ui
