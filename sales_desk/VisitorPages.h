#pragma once

#include "capture/VisitJapanQR.h"
#include "core/ConfirmationNoteReader.h"
#include "core/VisitorEntry.h"
#include "core/VisitorFieldChecks.h"
#include "sales_desk/ConfirmationNote.h"
#include "sales_desk/TaxFreeVerdict.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class QWidget;
class TNumberEdit;
class TkstlCountryListForm;

// The visitor's fields on the main window's pages "パスポート情報", "査証情報" and the sale fields of
// "梱包・登録": it builds them into the pages, colours them by their checks, handles their keys,
// lookups and pickers, and applies the rules that relabel or enable them. The main window owns it.
class VisitorPages : public QObject {
    Q_OBJECT

public:
    // What the pages need from the program; each has a default that reaches the running program's
    // windows and the local database, tests replace them.
    struct Hooks {
        std::function<QDateTime()> now;
        // A name of the code tables, or the empty text (CodeLookups over kstlIBDb1).
        std::function<QString(const QString &code)> countryNameLookup;
        std::function<QString(const QString &code)> statusNameLookup;
        std::function<QString(const QString &code)> portNameLookup;
        std::function<QString(const QString &code)> shipNameLookup;
        // The pickers, shown modally: the chosen code and name, both empty without a choice.
        std::function<std::pair<QString, QString>()> pickCountry;
        std::function<std::pair<QString, QString>()> pickStatus;
        std::function<std::pair<QString, QString>(int portType)> pickPort;
        std::function<std::pair<QString, QString>()> pickShip;
        // The carrier and note lists: the chosen text, empty without a choice.
        std::function<QString()> pickCarrier;
        std::function<QString()> pickNote;
        // The on-screen keyboard's Enter key.
        std::function<void(QObject *sender, bool enabled)> keyEnabled;
        std::function<void()> beep;
        // True while the form holds a new sale ("新規"), not a recalled record.
        std::function<bool()> isNewSale;
        // The main window's totals and verdict (TkstlMainForm::SumButtonClick).
        std::function<void()> SumButtonClick;
        std::function<void()> landDateChanged;
        // A Visit Japan Web code checked against the settings window's key set (it may wait for a
        // download in a local event loop).
        std::function<VisitJapanQRResult(const QString &code)> readVisitJapanCode;
    };

    VisitorPages(QTabWidget *pageControl, QWidget *passportPage, QWidget *visaPage, QWidget *salePage);

    Hooks &hooks() { return m_hooks; }

    // The entries as the verdict, the registration and the printed lists read them.
    VisitorEntry entry() const;

    // Shows the country picker modally: its chosen code and name, both empty without a choice.
    static std::pair<QString, QString> pickCountryWith(TkstlCountryListForm &form);

    // "選択済" on light blue when picked, else "未選択" on pink.
    static void SetSelectMark(bool picked, QLabel *marker);

    void birthDTPChange();
    void docTypeComboBoxChange();
    void portTypeComboBoxChange();
    void departDateDTPChange();
    void transOrNotComboBoxChange();
    void ShoumeiDTPChange();
    // The change handler of the landing and the sale date (also run by the document readers and the
    // loader): the landing-to-sale label SixMonthLabel, then the verdict. Only a change of the landing
    // date (any `sender` but sellDateDTP) sets landDateChangeCheck and its marker.
    void landDateDTPChange(QObject *sender = nullptr);
    // Enables the certificate fields for the residence status, the kind and the clock, then builds
    // the confirmation text and computes the verdict again.
    void UpdateCertificateFields();
    // The confirmation text of the certificate and the note's character count.
    void UpdateConfirmationNote();
    // The last confirmation text, with its separator from the note, as registration stores them.
    const ConfirmationNote &confirmationNote() const { return m_confirmationNote; }

    // Shows the verdict on "梱包・登録": StatusLabel, the auto-filled receipt total and the enabling
    // of the register and print buttons.
    void showVerdict(const TaxFreeVerdict::Result &result);
    // SixMonthLabel and KakuninZikouSixMonthLabel are shown (whichever page is on top).
    bool sixMonthShown() const;
    bool certificateTooOldShown() const;
    QLabel *StatusLabel() const { return m_statusLabel; }
    // The buttons of "梱包・登録" whose actions registration and printing connect.
    QPushButton *sendButton() const { return m_sendButton; }
    QPushButton *consumPrintButton() const { return m_consumPrintButton; }
    QPushButton *goodsPrintButton() const { return m_goodsPrintButton; }
    // What registration reads and writes back: Label34's caption, nationLEdit rewritten ("DEU").
    QString label34Text() const;
    void setNationText(const QString &text);
    void TabSheet1Show();
    // Whether the departure date's tick box is ticked.
    bool departDateChecked() const;
    void setDepartDateChecked(bool checked);

    // The reset: the fields of a new sale whose clock reads `now` (defined in VisitorPagesRecall).
    void resetFields(const QDateTime &now);
    // A recalled record's fields, each followed by its change handler as the Part's loader does;
    // `warn` shows a date item of the confirmation text that cannot be read.
    void loadRecalled(const VisitorEntry &entry, const NoteConfirmation &confirmation,
        const std::function<void(const QString &)> &warn);
    // Places a widget under the sale fields of "梱包・登録".
    void addToSalePage(QWidget *widget);

    bool BirthChangeCheck = false;
    bool landDateChangeCheck = false;
    bool ShoumeiDateChangeCheck = false;

    // The document readers (VisitorDocumentReading.cpp). Each fills the fields in its reader's order
    // and keeps what it set before a failure; with Err_Output a failure sounds the warning and shows
    // its message, without it a failure is silent.
    bool ReadPassportMRZ(const QString &S, bool Err_Output);
    bool ReadVisitJapanQR(const QString &QR_Str, bool Err_Output);
    // The scanner field "MRZInputEdit": Enter reads a passport zone ("P...") or else a Visit Japan
    // Web code. True when the key is swallowed, which only a failed read does.
    void MRZInputEditEnter();
    void MRZInputEditExit();
    bool MRZInputEditKeyPress(QKeyEvent *event);
    // The camera window empties the field before each zone it hands on.
    void clearScannerField();
    // The hidden demonstration button "Button4": reads the specimen zone kDemoZone.
    void Button4Click();
    static const QString kDemoZone;
    static const QColor kMoneyGreen;

    // The colours of the fields and the date markers.
    static const QColor kPink;
    static const QColor kLightBlue;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPassportPage(QWidget *page);
    void buildVisaPage(QWidget *page);
    void buildSalePage(QWidget *page);
    void buildVerdictArea(QWidget *page);
    QLineEdit *addLabelledEdit(QWidget *parent, const char *name, const QString &label, int maxLength,
        const QString &hint, VisitorFieldChecks::Field field);
    // A date picker whose `picked` runs when its date changes or is picked again in its calendar.
    QDateEdit *makeDatePicker(
        QWidget *parent, const char *name, const std::function<void()> &picked, bool withDecades = false);
    QComboBox *makeComboBox(QWidget *parent, const char *name, const QStringList &items);
    QToolButton *makePickerButton(QWidget *parent, const char *name);
    QLabel *makeMarker(QWidget *parent, const char *name);
    QWidget *makeStrip(QWidget *parent, const char *name, QWidget *picker);
    QToolButton *makeMonthListButton(QWidget *parent, const char *name);

    void runCheck(QLineEdit *edit);
    void colourEdit(QLineEdit *edit);
    void nameLEditEnter(QLineEdit *edit);
    void nameLEditExit(QLineEdit *edit);
    bool handleKey(QWidget *control, QKeyEvent *event);
    // Moves the focus `stops` tab stops on from `from`, once the current key is handled.
    void moveFocusLater(QWidget *from, int stops);
    // Each page's fields in the order Enter and Tab walk them.
    void setUpEnterOrder();
    void dropDocTypeList();

    void nationEnter();
    void statusEnter();
    void portEnter();
    void vehicleEnter();
    void Button5Click();
    void Button2Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button12Click();
    void updateSixMonthLabel();
    // SixMonthLabel from the landing and the sale date.
    void updateLandingLabel();
    void nationTextChanged();
    void buildScannerField(QWidget *passportPage);
    // The nation field and its country name, as a reader sets them.
    void setNationFromReader(const QString &code);

    Hooks m_hooks;
    QTabWidget *m_pageControl = nullptr;
    QWidget *m_passportPage = nullptr;
    QWidget *m_salePage = nullptr;
    QHash<QLineEdit *, VisitorFieldChecks::Field> m_checked;
    QHash<QLineEdit *, QLabel *> m_labels;
    QHash<QWidget *, QWidget *> m_strips;
    QList<QList<QWidget *>> m_enterOrder;

    QLineEdit *m_scanner = nullptr;
    bool m_readingCode = false;
    QLineEdit *m_name = nullptr;
    QDateEdit *m_birth = nullptr;
    QLineEdit *m_nation = nullptr;
    QLineEdit *m_nationName = nullptr;
    QComboBox *m_docType = nullptr;
    QLineEdit *m_passportNo = nullptr;
    QLineEdit *m_permitNo = nullptr;
    QLabel *m_birthCaution = nullptr;
    QLabel *m_docTypeCaution = nullptr;
    QLabel *m_birthMarker = nullptr;

    QLineEdit *m_status = nullptr;
    QLineEdit *m_statusName = nullptr;
    QDateEdit *m_landDate = nullptr;
    QLabel *m_landMarker = nullptr;
    QComboBox *m_certificateKind = nullptr;
    QGroupBox *m_certificateGroup = nullptr;
    QLineEdit *m_mission = nullptr;
    QDateEdit *m_certificateDate = nullptr;
    QLabel *m_certificateMarker = nullptr;
    QLineEdit *m_domicile = nullptr;
    QLineEdit *m_certificateNo = nullptr;
    QLabel *m_sixMonthLabel = nullptr; // KakuninZikouSixMonthLabel
    QLabel *m_landSixMonthLabel = nullptr; // SixMonthLabel
    QLabel *m_kindLabel = nullptr; // ShoumeishoLabel
    QLabel *m_label34 = nullptr;
    QLabel *m_confirmationLabel = nullptr; // KakuninZikouLabel
    QLabel *m_confirmationCaption = nullptr; // KakuninZikouLabel2
    QLabel *m_countLabel = nullptr; // KakuninZikouStrCountLabel
    QLabel *m_countLabel2 = nullptr; // KakuninZikouStrCountLabel2
    ConfirmationNote m_confirmationNote;
    QComboBox *m_portType = nullptr;
    QDateEdit *m_departDate = nullptr;
    QCheckBox *m_departTick = nullptr;
    QGroupBox *m_departGroup = nullptr;
    QLineEdit *m_port = nullptr;
    QLineEdit *m_portName = nullptr;
    QLineEdit *m_vehicle = nullptr;
    QLineEdit *m_vehicleName = nullptr;

    QLineEdit *m_receiptNo = nullptr;
    TNumberEdit *m_receiptSum = nullptr;
    QDateEdit *m_sellDate = nullptr;
    QTimeEdit *m_sellTime = nullptr;
    QComboBox *m_transOrNot = nullptr;
    QLineEdit *m_transName = nullptr;
    QLineEdit *m_note = nullptr;
    QToolButton *m_noteButton = nullptr;

    QLabel *m_statusLabel = nullptr;
    QPushButton *m_sendButton = nullptr;
    QPushButton *m_consumPrintButton = nullptr;
    QPushButton *m_goodsPrintButton = nullptr;
};
