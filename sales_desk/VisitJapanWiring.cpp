/*
 * Fills the settings window's shared hooks with the key set's button, its notice on the main
 * window and its load after reading.
 */
#include "sales_desk/VisitJapanWiring.h"

#include "sales_desk/KestrelForms.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlProForm.h"

void InstallVisitJapanKeys()
{
    SettingsWindowHooks &hooks = TkstlProForm::hooks();
    hooks.buttonActions[QStringLiteral("Button10")] = [](TkstlProForm &form) { form.Button10Click(); };
    hooks.keySetNotice = [](TkstlProForm &, bool keyFileInUse) {
        if (TkstlMainForm *main = KestrelForms::currentForm(&KestrelForms::kstlMainForm))
            main->showKeySetErrorNotice(!keyFileInUse);
    };
    // Taken first, so a hook already set still runs before the load; a second call would start the
    // load twice.
    auto before = hooks.afterRead;
    hooks.afterRead = [before](TkstlProForm &form) {
        if (before)
            before(form);
        form.startLoadVisitJapanKey(form.VisitJapanQR_KeyFileName());
    };
}
