#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <vector>

class TBackupSplashForm;
class TkstlCountryListForm;
class TkstlKeyBoardForm;
class TkstlMainForm;
class TkstlNoteListForm;
class TkstlOCRForm;
class TkstlPCNameForm;
class TkstlPortListForm;
class TkstlProForm;
class TkstlSetButton2Form;
class TkstlSetButtonForm;
class TkstlShipListForm;
class TkstlStatusListForm;
class TkstlTaxPriceForm;
class TkstlTransListForm;
class TkstllqCodeListForm;

// The sixteen windows of Kestrel, in their fixed order: those the start needs are created with the
// set, the others when first asked for; all are destroyed in the reverse order of their creation
// when this object ends. The settings window reads the settings that the others read as they are
// made, and opens the main window's databases.
class KestrelForms {
public:
    // Creates the start's windows; when one's creation raises, the ones already made are destroyed
    // (in reverse) and the error goes on to the caller.
    KestrelForms();
    ~KestrelForms();
    KestrelForms(const KestrelForms &) = delete;
    KestrelForms &operator=(const KestrelForms &) = delete;

    // The set of the running program; none before it is made and after it ends.
    static KestrelForms *current();
    // One window of the running program's set, none when there is no set.
    template <class Form> static Form *currentForm(Form *(KestrelForms::*get)() const)
    {
        KestrelForms *forms = current();
        return forms ? (forms->*get)() : nullptr;
    }
    // The class names in creation order.
    static QStringList creationOrder();

    TkstlMainForm *kstlMainForm() const;
    TkstlTaxPriceForm *kstlTaxPriceForm() const;
    TkstlKeyBoardForm *kstlKeyBoardForm() const;
    TkstlSetButtonForm *kstlSetButtonForm() const;
    TkstlPCNameForm *kstlPCNameForm() const;
    TkstlCountryListForm *kstlCountryListForm() const;
    TkstlStatusListForm *kstlStatusListForm() const;
    TkstlPortListForm *kstlPortListForm() const;
    TkstlShipListForm *kstlShipListForm() const;
    TkstlSetButton2Form *kstlSetButton2Form() const;
    TkstllqCodeListForm *kstllqCodeListForm() const;
    TkstlTransListForm *kstlTransListForm() const;
    TkstlOCRForm *kstlOCRForm() const;
    TBackupSplashForm *BackupSplashForm() const;
    TkstlProForm *kstlProForm() const;
    TkstlNoteListForm *kstlNoteListForm() const;

    // Each accessor creates its window on first use. The windows made so far that still exist, in
    // the order they were made.
    QList<QWidget *> windows() const;
    // Every window, those not made yet made now.
    QList<QWidget *> allWindows() const;

private:
    template <class Form> Form *at(int index) const;
    QWidget *make(size_t index) const;
    void destroyAll();

    // Indexed by the creation order; made lazily from const accessors.
    mutable std::vector<QPointer<QWidget>> m_windows;
    mutable std::vector<size_t> m_made; // indexes in the order the windows were made
    bool m_ending = false;
};
