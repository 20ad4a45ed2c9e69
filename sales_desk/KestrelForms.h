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

// The sixteen windows of Kestrel, created at start in their fixed order and destroyed in the
// reverse order when this object ends. The order matters: the settings window fills controls of
// the main window, the tax-price calculator and the keyboard and opens the main window's
// databases, so those exist before it.
class KestrelForms {
public:
    // Creates the windows; when one's creation raises, the ones already made are destroyed (in
    // reverse) and the error goes on to the caller.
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

    // The windows that still exist, in creation order.
    QList<QWidget *> windows() const;

private:
    template <class Form> Form *at(int index) const;
    void destroyAll();

    std::vector<QPointer<QWidget>> m_windows;
};
