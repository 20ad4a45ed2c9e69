#include "sales_desk/KestrelForms.h"

#include "capture/TkstlOCRForm.h"
#include "maintenance/TkstlPCNameForm.h"
#include "maintenance/TkstlSetButton2Form.h"
#include "maintenance/TkstlSetButtonForm.h"
#include "sales_desk/BackupRestoreWiring.h"
#include "sales_desk/CameraWindowWiring.h"
#include "sales_desk/TkstlCountryListForm.h"
#include "sales_desk/TkstlKeyBoardForm.h"
#include "sales_desk/TkstlMainForm.h"
#include "sales_desk/TkstlNoteListForm.h"
#include "sales_desk/TkstlPortListForm.h"
#include "sales_desk/TkstlProForm.h"
#include "sales_desk/TkstlShipListForm.h"
#include "sales_desk/TkstlStatusListForm.h"
#include "sales_desk/TkstlTaxPriceForm.h"
#include "sales_desk/TkstlTransListForm.h"
#include "sales_desk/TkstllqCodeListForm.h"
#include "shared/TBackupSplashForm.h"

#include <algorithm>
#include <functional>

namespace {

KestrelForms *g_current = nullptr;

struct FormEntry {
    const char *className;
    bool atStart; // made with the set; the others when first asked for
    std::function<QWidget *()> create;
};

// The one place of the creation order. Made at start: the main window, the keyboard (bound to it
// and told of its keys as the pages change), the backup notice (bound to it) and the settings
// window (it reads the settings and opens the databases). The pickers, lists, dialogs and the
// camera window show only when the clerk asks for them: building them held the first picture back.
const std::vector<FormEntry> &formTable()
{
    static const std::vector<FormEntry> table = {
        { "TkstlMainForm", true, [] { return new TkstlMainForm; } },
        { "TkstlTaxPriceForm", false, [] { return new TkstlTaxPriceForm; } },
        { "TkstlKeyBoardForm", true, [] { return new TkstlKeyBoardForm; } },
        { "TkstlSetButtonForm", false, [] { return new TkstlSetButtonForm; } },
        { "TkstlPCNameForm", false, [] { return new TkstlPCNameForm; } },
        { "TkstlCountryListForm", false, [] { return new TkstlCountryListForm; } },
        { "TkstlStatusListForm", false, [] { return new TkstlStatusListForm; } },
        { "TkstlPortListForm", false, [] { return new TkstlPortListForm; } },
        { "TkstlShipListForm", false, [] { return new TkstlShipListForm; } },
        { "TkstlSetButton2Form", false, [] { return new TkstlSetButton2Form; } },
        { "TkstllqCodeListForm", false, [] { return new TkstllqCodeListForm; } },
        { "TkstlTransListForm", false, [] { return new TkstlTransListForm; } },
        { "TkstlOCRForm", false, [] { return new TkstlOCRForm; } },
        { "TBackupSplashForm", true, [] { return new TBackupSplashForm; } },
        { "TkstlProForm", true, [] { return new TkstlProForm; } },
        { "TkstlNoteListForm", false, [] { return new TkstlNoteListForm; } },
    };
    return table;
}

enum Index {
    MainForm,
    TaxPrice,
    KeyBoard,
    SetButton,
    PCName,
    CountryList,
    StatusList,
    PortList,
    ShipList,
    SetButton2,
    lqCodeList,
    TransList,
    OCR,
    BackupSplash,
    Pro,
    NoteList
};

} // namespace

KestrelForms::KestrelForms()
    : m_windows(formTable().size())
{
    g_current = this;
    try {
        for (size_t index = 0; index < formTable().size(); ++index)
            if (formTable()[index].atStart)
                make(index);
        // The keyboard types into the main window and answers its keyboard button.
        kstlKeyBoardForm()->bindMainWindow(*kstlMainForm());
        BindBackupSplash(*kstlMainForm(), BackupSplashForm());
        // Looking for cameras loads the system's video support: after the main window's first
        // picture (the camera button stays off until then).
        kstlMainForm()->afterFirstPaint([main = QPointer(kstlMainForm())] {
            if (!main || !KestrelForms::current())
                return;
            if (TkstlOCRForm *camera = KestrelForms::current()->kstlOCRForm())
                BindCameraWindow(*main, *camera);
        });
    } catch (...) {
        destroyAll();
        g_current = nullptr;
        throw;
    }
}

KestrelForms::~KestrelForms()
{
    destroyAll();
    if (g_current == this)
        g_current = nullptr;
}

QWidget *KestrelForms::make(size_t index) const
{
    QWidget *window = formTable()[index].create();
    // Only the main window's close ends the program; the others just hide.
    if (index != MainForm)
        window->setAttribute(Qt::WA_QuitOnClose, false);
    m_windows[index] = window;
    m_made.push_back(index);
    return window;
}

void KestrelForms::destroyAll()
{
    m_ending = true;
    while (!m_made.empty()) {
        delete m_windows[m_made.back()].data(); // a window another already freed is null here
        m_made.pop_back();
    }
}

KestrelForms *KestrelForms::current()
{
    return g_current;
}

QStringList KestrelForms::creationOrder()
{
    QStringList names;
    for (const FormEntry &entry : formTable())
        names << QString::fromLatin1(entry.className);
    return names;
}

template <class Form> Form *KestrelForms::at(int index) const
{
    const size_t slot = size_t(index);
    if (slot >= m_windows.size())
        return nullptr;
    // Made once: one that was made and freed since stays gone, and none is made while the set ends.
    const bool made = std::find(m_made.begin(), m_made.end(), slot) != m_made.end();
    if (!made && !m_ending)
        make(slot);
    return qobject_cast<Form *>(m_windows[slot].data());
}

QList<QWidget *> KestrelForms::windows() const
{
    QList<QWidget *> list;
    for (const size_t index : m_made)
        if (m_windows[index])
            list << m_windows[index].data();
    return list;
}

QList<QWidget *> KestrelForms::allWindows() const
{
    for (size_t index = 0; index < m_windows.size(); ++index)
        at<QWidget>(int(index));
    return windows();
}

TkstlMainForm *KestrelForms::kstlMainForm() const
{
    return at<TkstlMainForm>(MainForm);
}
TkstlTaxPriceForm *KestrelForms::kstlTaxPriceForm() const
{
    return at<TkstlTaxPriceForm>(TaxPrice);
}
TkstlKeyBoardForm *KestrelForms::kstlKeyBoardForm() const
{
    return at<TkstlKeyBoardForm>(KeyBoard);
}
TkstlSetButtonForm *KestrelForms::kstlSetButtonForm() const
{
    return at<TkstlSetButtonForm>(SetButton);
}
TkstlPCNameForm *KestrelForms::kstlPCNameForm() const
{
    return at<TkstlPCNameForm>(PCName);
}
TkstlCountryListForm *KestrelForms::kstlCountryListForm() const
{
    return at<TkstlCountryListForm>(CountryList);
}
TkstlStatusListForm *KestrelForms::kstlStatusListForm() const
{
    return at<TkstlStatusListForm>(StatusList);
}
TkstlPortListForm *KestrelForms::kstlPortListForm() const
{
    return at<TkstlPortListForm>(PortList);
}
TkstlShipListForm *KestrelForms::kstlShipListForm() const
{
    return at<TkstlShipListForm>(ShipList);
}
TkstlSetButton2Form *KestrelForms::kstlSetButton2Form() const
{
    return at<TkstlSetButton2Form>(SetButton2);
}
TkstllqCodeListForm *KestrelForms::kstllqCodeListForm() const
{
    return at<TkstllqCodeListForm>(lqCodeList);
}
TkstlTransListForm *KestrelForms::kstlTransListForm() const
{
    return at<TkstlTransListForm>(TransList);
}
TkstlOCRForm *KestrelForms::kstlOCRForm() const
{
    return at<TkstlOCRForm>(OCR);
}
TBackupSplashForm *KestrelForms::BackupSplashForm() const
{
    return at<TBackupSplashForm>(BackupSplash);
}
TkstlProForm *KestrelForms::kstlProForm() const
{
    return at<TkstlProForm>(Pro);
}
TkstlNoteListForm *KestrelForms::kstlNoteListForm() const
{
    return at<TkstlNoteListForm>(NoteList);
}
