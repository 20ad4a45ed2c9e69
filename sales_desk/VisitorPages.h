#pragma once

#include "core/ConfirmationNoteReader.h"
#include "core/VisitorEntry.h"
#include "sales_desk/ConfirmationNote.h"
#include "sales_desk/ScannerField.h"
#include "sales_desk/TaxFreeVerdict.h"
#include "sales_desk/VisitorFieldKit.h"
#include "sales_desk/VisitorPagesHooks.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class PassportPage;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
class SalePage;
class TkstlCountryListForm;
class VerdictArea;
class VisaPage;

// The visitor's fields on the main window's pages "パスポート情報", "査証情報" and the sale fields of
// "梱包・登録": each page is a class of its own (PassportPage with the ScannerField, VisaPage,
// SalePage and the VerdictArea under it); this class holds the rules that span the pages (the
// picked dates, the landing-to-sale days, the certificate's confirmation text, the sale time of a
// new entry), their keys, the entries as a whole, the reset and the recall, and the document
// readers. The main window owns it.
class VisitorPages : public QObject {
    Q_OBJECT

public:
    using Hooks = VisitorPagesHooks;

    VisitorPages(QTabWidget *pageControl, QWidget *passportPage, QWidget *visaPage, QWidget *salePage);
    ~VisitorPages() override;

    Hooks &hooks() { return m_hooks; }

    // The entries as the verdict, the registration and the printed lists read them.
    VisitorEntry entry() const;

    // Shows the country picker modally: its chosen code and name, both empty without a choice.
    static std::pair<QString, QString> pickCountryWith(TkstlCountryListForm &form);

    // "選択済" on light blue when picked, else "未選択" on pink.
    static void SetSelectMark(bool picked, QLabel *marker) { VisitorFieldKit::SetSelectMark(picked, marker); }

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
    QLabel *StatusLabel() const;
    // The buttons of "梱包・登録" whose actions registration and printing connect.
    QPushButton *sendButton() const;
    QPushButton *consumPrintButton() const;
    QPushButton *goodsPrintButton() const;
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
    // The camera window empties the scanner field before each zone it hands on.
    void clearScannerField();
    static inline const QString &kDemoZone = ScannerField::kDemoZone;
    static constexpr QColor kMoneyGreen = ScannerField::kMoneyGreen;

    // The colours of the fields and the date markers.
    static constexpr QColor kPink = VisitorFieldKit::kPink;
    static constexpr QColor kLightBlue = VisitorFieldKit::kLightBlue;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handleKey(QWidget *control, QKeyEvent *event);
    bool handleF2(QWidget *control);
    bool handleEnter(QWidget *control);
    void nationTextChanged();
    // Each page's fields in the order Enter and Tab walk them.
    void setUpEnterOrder();
    // The nation field and its country name, as a reader sets them.
    void setNationFromReader(const QString &code);

    Hooks m_hooks;
    VisitorPageCalls m_calls;
    QTabWidget *m_pageControl = nullptr;
    QWidget *m_passportPage = nullptr;
    QWidget *m_salePage = nullptr;
    bool m_readingCode = false;
    ConfirmationNote m_confirmationNote;

    std::unique_ptr<VisitorFieldKit> m_kit;
    std::unique_ptr<PassportPage> m_passport;
    std::unique_ptr<ScannerField> m_scannerField;
    std::unique_ptr<VisaPage> m_visa;
    std::unique_ptr<SalePage> m_sale;
    std::unique_ptr<VerdictArea> m_verdict;
};
