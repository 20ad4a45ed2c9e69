/*
 * Creates the program's windows in a fixed order, joins them through callbacks and destroys them
 * in reverse. Each window is recorded in m_windows, and the accessors find it by its position
 * there, so the Index enum, the constructor and creationOrder() have to agree. While the windows
 * live, the shared layout profile carries a hook that leads to the main window; the hook found
 * before is put back at the end.
 */
#include "goods_editor/PantrixForms.h"

#include "goods_editor/TPtrxMainForm.h"
#include "goods_editor/TptrxBackupRestorePassForm.h"
#include "goods_editor/TptrxCSVImportForm.h"
#include "goods_editor/TptrxCatListForm.h"
#include "goods_editor/TptrxColorListForm.h"
#include "goods_editor/TptrxProForm.h"
#include "goods_editor/TptrxSuppListForm.h"
#include "goods_editor/TptrxlqCodeListForm.h"
#include "shared/AppMessageDlg.h"
#include "shared/LayoutSettings.h"
#include "shared/TBackupSplashForm.h"

#include <utility>

namespace {

// Positions in m_windows, in the order the constructor appends. If a creation moves without its
// entry here, the accessor looks at the wrong window and its cast gives null.
enum Index { Main, Import, Pro, LqCode, Cat, Color, Supp, Splash, Prompt };

} // namespace

PantrixForms::PantrixForms(PantrixSettings &settings, PantrixDatabase &database)
{
    try {
        auto *mainForm = new TPtrxMainForm;
        // Each window is recorded as soon as it exists, so that destroyAll() can find it if a
        // later creation raises.
        m_windows.emplace_back(mainForm);
        SetMessageDialogMainWindow(mainForm);
        // Every placement save also keeps the goods list's layout.
        LayoutProfile profile = CurrentLayoutProfile();
        // The hook found in the profile is set aside for destroyAll() to put back; the new one
        // takes its place and does not call it.
        m_afterPlacementSave = profile.afterPlacementSave;
        // The QPointer becomes null once the main window is deleted, so a placement save after
        // that does nothing instead of reaching a dead window.
        profile.afterPlacementSave = [main = QPointer<TPtrxMainForm>(mainForm)] {
            if (main)
                main->SaveListLayout();
        };
        SetLayoutProfile(profile);
        auto *importForm = new TptrxCSVImportForm(mainForm);
        m_windows.emplace_back(importForm);
        auto *proForm = new TptrxProForm(settings, database, mainForm, importForm, mainForm);
        m_windows.emplace_back(proForm);
        auto *lqCodeForm = new TptrxlqCodeListForm(mainForm);
        m_windows.emplace_back(lqCodeForm);
        auto *catForm = new TptrxCatListForm(mainForm);
        m_windows.emplace_back(catForm);
        auto *colorForm = new TptrxColorListForm(mainForm);
        m_windows.emplace_back(colorForm);
        auto *suppForm = new TptrxSuppListForm(mainForm);
        m_windows.emplace_back(suppForm);
        auto *splash = new TBackupSplashForm(mainForm);
        splash->setWindowTitle(QStringLiteral("Pantrix for Kestrel"));
        m_windows.emplace_back(splash);
        auto *prompt = new TptrxBackupRestorePassForm(mainForm);
        m_windows.emplace_back(prompt);
        // The settings window is made before the splash and the prompt, so it receives them here
        // and not through its constructor.
        proForm->setBackupWindows(splash, prompt);
        // These callbacks hold bare pointers to the other windows, so they may run only while
        // those windows exist.
        mainForm->setOpenSettings([proForm] { proForm->exec(); });
        mainForm->setOpenImport([importForm] { importForm->exec(); });
        bindPickers(*mainForm, *catForm, *colorForm, *suppForm, *lqCodeForm);
        importForm->setRefreshList([mainForm] { mainForm->RefreshButtonClick(); });
        mainForm->setCloseBackup(
            [proForm] { return proForm->backupFolder(); }, [proForm] { proForm->Button4Click(); }, splash);
    } catch (...) {
        // The destructor does not run for an object whose constructor raises, so the windows made
        // so far have to be deleted here.
        destroyAll();
        throw;
    }
}

void PantrixForms::bindPickers(TPtrxMainForm &mainForm, TptrxCatListForm &cat, TptrxColorListForm &color,
    TptrxSuppListForm &supp, TptrxlqCodeListForm &lqCode)
{
    // The choice is read from the picker's own fields once exec() has returned, and the result of
    // exec() itself is not looked at.
    mainForm.setPickCode([&cat, &color, &supp, &lqCode](TPtrxMainForm::Picker picker) -> CodeAndName {
        switch (picker) {
        case TPtrxMainForm::Picker::Supplier:
            supp.exec();
            return { supp.Supp_Code, supp.Supp_Name };
        case TPtrxMainForm::Picker::Category:
            cat.exec();
            return { cat.SecCatCode, cat.SecCatName };
        case TPtrxMainForm::Picker::Color:
            color.exec();
            return { color.SecColorCode, color.SecColorName };
        case TPtrxMainForm::Picker::LqCode:
            // LqCode is served below the switch, which also gives the lambda a return value on
            // every path.
            break;
        }
        lqCode.exec();
        return { lqCode.lqCode_Code, lqCode.lqCode_Name };
    });
}

PantrixForms::~PantrixForms()
{
    destroyAll();
}

void PantrixForms::destroyAll()
{
    // The owned windows go before the main window, in reverse order of creation.
    while (!m_windows.empty()) {
        // A window already destroyed elsewhere has left its QPointer null, and deleting null does
        // nothing. After a full start this runs from Prompt (8) down to Main (0).
        delete m_windows.back().data();
        m_windows.pop_back();
    }
    SetMessageDialogMainWindow(nullptr);
    LayoutProfile profile = CurrentLayoutProfile();
    // The exchange empties the member as it hands the earlier hook back, and the hook that leads
    // to the main window leaves the profile with it.
    profile.afterPlacementSave = std::exchange(m_afterPlacementSave, {});
    SetLayoutProfile(profile);
}

QStringList PantrixForms::creationOrder()
{
    // The names are kept by hand: a window added to the constructor needs an entry here and in
    // Index as well.
    return { QStringLiteral("TPtrxMainForm"), QStringLiteral("TptrxCSVImportForm"),
        QStringLiteral("TptrxProForm"), QStringLiteral("TptrxlqCodeListForm"),
        QStringLiteral("TptrxCatListForm"), QStringLiteral("TptrxColorListForm"),
        QStringLiteral("TptrxSuppListForm"), QStringLiteral("TBackupSplashForm"),
        QStringLiteral("TptrxBackupRestorePassForm") };
}

template <class Form> Form *PantrixForms::at(int index) const
{
    // Gives null when the window was not made, has been destroyed or is of another class. With
    // three windows made, at(Cat) asks for index 4, which is past the end.
    return index < int(m_windows.size()) ? qobject_cast<Form *>(m_windows[index].data()) : nullptr;
}

TPtrxMainForm *PantrixForms::PtrxMainForm() const
{
    return at<TPtrxMainForm>(Main);
}

TptrxCSVImportForm *PantrixForms::ptrxCSVImportForm() const
{
    return at<TptrxCSVImportForm>(Import);
}

TptrxProForm *PantrixForms::ptrxProForm() const
{
    return at<TptrxProForm>(Pro);
}

TptrxlqCodeListForm *PantrixForms::ptrxlqCodeListForm() const
{
    return at<TptrxlqCodeListForm>(LqCode);
}

TptrxCatListForm *PantrixForms::ptrxCatListForm() const
{
    return at<TptrxCatListForm>(Cat);
}

TptrxColorListForm *PantrixForms::ptrxColorListForm() const
{
    return at<TptrxColorListForm>(Color);
}

TptrxSuppListForm *PantrixForms::ptrxSuppListForm() const
{
    return at<TptrxSuppListForm>(Supp);
}

TBackupSplashForm *PantrixForms::BackupSplashForm() const
{
    return at<TBackupSplashForm>(Splash);
}

TptrxBackupRestorePassForm *PantrixForms::ptrxBackupRestorePassForm() const
{
    return at<TptrxBackupRestorePassForm>(Prompt);
}

QList<QWidget *> PantrixForms::windows() const
{
    QList<QWidget *> list;
    // Destroyed windows are left out, so a position in this list need not match Index.
    for (const QPointer<QWidget> &w : m_windows)
        if (w)
            list << w.data();
    return list;
}
