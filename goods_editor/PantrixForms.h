#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class PantrixDatabase;
class PantrixSettings;
class TBackupSplashForm;
class TPtrxMainForm;
class TptrxBackupRestorePassForm;
class TptrxCSVImportForm;
class TptrxCatListForm;
class TptrxColorListForm;
class TptrxProForm;
class TptrxSuppListForm;
class TptrxlqCodeListForm;

// Pantrix's windows, made at start in their fixed order and destroyed in reverse when this object
// ends. The settings window fills the import window's options and runs the main window's schema
// update and list refresh when it connects, so both exist before it; the pickers open their lists on
// the connections it has made.
class PantrixForms {
public:
    // The settings and connections outlive the windows. When one window's creation raises, the ones
    // already made are destroyed (in reverse) and the error goes on.
    PantrixForms(PantrixSettings &settings, PantrixDatabase &database);
    ~PantrixForms();
    PantrixForms(const PantrixForms &) = delete;
    PantrixForms &operator=(const PantrixForms &) = delete;

    static QStringList creationOrder();
    // The entry window's picker buttons and F2 keys open these pickers modally and take their choice
    // (empty ones when a picker was closed without a choice). The pickers go just before the main window.
    static void bindPickers(TPtrxMainForm &mainForm, TptrxCatListForm &cat, TptrxColorListForm &color,
        TptrxSuppListForm &supp, TptrxlqCodeListForm &lqCode);

    TPtrxMainForm *PtrxMainForm() const;
    TptrxCSVImportForm *ptrxCSVImportForm() const;
    TptrxProForm *ptrxProForm() const;
    TptrxlqCodeListForm *ptrxlqCodeListForm() const;
    TptrxCatListForm *ptrxCatListForm() const;
    TptrxColorListForm *ptrxColorListForm() const;
    TptrxSuppListForm *ptrxSuppListForm() const;
    TBackupSplashForm *BackupSplashForm() const;
    TptrxBackupRestorePassForm *ptrxBackupRestorePassForm() const;

    QList<QWidget *> windows() const;

private:
    template <class Form> Form *at(int index) const;
    void destroyAll();

    std::vector<QPointer<QWidget>> m_windows;
    std::function<void()> m_afterPlacementSave; // the profile's own, given back at the end
};
