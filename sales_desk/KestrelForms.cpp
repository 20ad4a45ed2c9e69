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

#include <functional>

namespace {

KestrelForms *g_current = nullptr;

struct FormEntry {
    const char *className;
    std::function<QWidget *()> create;
};

// The one place of the creation order.
const std::vector<FormEntry> &formTable()
{
    static const std::vector<FormEntry> table = {
        { "TkstlMainForm", [] { return new TkstlMainForm; } },
        { "TkstlTaxPriceForm", [] { return new TkstlTaxPriceForm; } },
        { "TkstlKeyBoardForm", [] { return new TkstlKeyBoardForm; } },
        { "TkstlSetButtonForm", [] { return new TkstlSetButtonForm; } },
        { "TkstlPCNameForm", [] { return new TkstlPCNameForm; } },
        { "TkstlCountryListForm", [] { return new TkstlCountryListForm; } },
        { "TkstlStatusListForm", [] { return new TkstlStatusListForm; } },
        { "TkstlPortListForm", [] { return new TkstlPortListForm; } },
        { "TkstlShipListForm", [] { return new TkstlShipListForm; } },
        { "TkstlSetButton2Form", [] { return new TkstlSetButton2Form; } },
        { "TkstllqCodeListForm", [] { return new TkstllqCodeListForm; } },
        { "TkstlTransListForm", [] { return new TkstlTransListForm; } },
        { "TkstlOCRForm", [] { return new TkstlOCRForm; } },
        { "TBackupSplashForm", [] { return new TBackupSplashForm; } },
        { "TkstlProForm", [] { return new TkstlProForm; } },
        { "TkstlNoteListForm", [] { return new TkstlNoteListForm; } },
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
{
    g_current = this;
    try {
        for (const FormEntry &entry : formTable()) {
            QWidget *window = entry.create();
            // Only the main window's close ends the program; the others just hide.
            if (!m_windows.empty())
                window->setAttribute(Qt::WA_QuitOnClose, false);
            m_windows.emplace_back(window);
        }
        // The keyboard types into the main window and answers its keyboard button.
        kstlKeyBoardForm()->bindMainWindow(*kstlMainForm());
        BindBackupSplash(*kstlMainForm(), BackupSplashForm());
        // Looking for cameras loads the system's video support: after the main window's first
        // picture (the camera button stays off until then).
        kstlMainForm()->afterFirstPaint([main = QPointer(kstlMainForm()), camera = QPointer(kstlOCRForm())] {
            if (main && camera)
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

void KestrelForms::destroyAll()
{
    while (!m_windows.empty()) {
        delete m_windows.back().data(); // a window another already freed is null here
        m_windows.pop_back();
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
    return index < int(m_windows.size()) ? qobject_cast<Form *>(m_windows[size_t(index)].data()) : nullptr;
}

QList<QWidget *> KestrelForms::windows() const
{
    QList<QWidget *> list;
    for (const QPointer<QWidget> &window : m_windows)
        if (window)
            list << window.data();
    return list;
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
