#pragma once

#include "sales_desk/ConfirmationNote.h"
#include "sales_desk/VisitorFieldKit.h"
#include "sales_desk/VisitorPagesHooks.h"

#include <QDate>
#include <QDateTime>
#include <QObject>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

// The fields of "査証情報" (TabSheet6): residence status, landing date with its six-month label, the
// certificate of overseas residence for status 95, and the departure data, with their rules and the
// status, port and ship lookups and pickers.
class VisaPage : public QObject {
    Q_OBJECT

public:
    VisaPage(
        QWidget *page, VisitorFieldKit &kit, const VisitorPagesHooks &hooks, const VisitorPageCalls &calls);

    // SixMonthLabel: the landing lies 184 days or more from `saleDate`.
    void updateLandingLabel(const QDate &saleDate);
    // KakuninZikouSixMonthLabel: the certificate, where it applies, is too old for the landing.
    void updateSixMonthLabel();
    // Enables the certificate fields for the residence status, the kind and the clock; true when
    // the confirmation text is to be built again.
    bool UpdateCertificateFields(const QDateTime &now);
    ConfirmationNote::Certificate certificate() const;
    void showConfirmation(const ConfirmationNote &note);
    // The departure group follows the departure date's tick box.
    void portTypeComboBoxChange();
    void departDateDTPChange();
    // Enter in the status, port and flight fields: looked up, then two stops on.
    void statusEnter();
    void portEnter();
    void vehicleEnter();
    void Button2Click();
    void Button6Click();
    void Button7Click();

    QLineEdit *statusLEdit = nullptr;
    QLineEdit *StatusNameEdit = nullptr;
    QToolButton *Button2 = nullptr;
    QDateEdit *landDateDTP = nullptr;
    QLabel *landDateDTPRPanel = nullptr;
    QLabel *SixMonthLabel = nullptr;
    QLabel *ShoumeishoLabel = nullptr;
    QComboBox *ShoumeiShoComboBox = nullptr;
    QGroupBox *KakuninZikouGroupBox = nullptr;
    QLineEdit *ZaigaiKoukanLEdit = nullptr;
    QLabel *Label34 = nullptr;
    QDateEdit *ShoumeiDTP = nullptr;
    QLabel *ShoumeiDTPRPanel = nullptr;
    QLabel *KakuninZikouSixMonthLabel = nullptr;
    QLineEdit *HonsekiLEdit = nullptr;
    QLineEdit *HakyuuNoLEdit = nullptr;
    QLabel *KakuninZikouLabel2 = nullptr;
    QLabel *KakuninZikouLabel = nullptr;
    QLabel *KakuninZikouStrCountLabel = nullptr;
    QComboBox *portTypeComboBox = nullptr;
    QCheckBox *departDateDTPCheckBox = nullptr;
    QDateEdit *departDateDTP = nullptr;
    QGroupBox *departGroupBox = nullptr;
    QLineEdit *portLEdit = nullptr;
    QLineEdit *PortNameEdit = nullptr;
    QToolButton *Button6 = nullptr;
    QLineEdit *vehicleLEdit = nullptr;
    QLineEdit *vehicleNameEdit = nullptr;
    QToolButton *Button7 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    VisitorFieldKit &m_kit;
    const VisitorPagesHooks &m_hooks;
    const VisitorPageCalls &m_calls;
};
