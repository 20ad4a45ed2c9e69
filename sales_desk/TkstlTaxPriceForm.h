#pragma once

#include "core/KestrelSettingsValues.h"
#include "sales_desk/TaxPriceRule.h"

#include <QDialog>
#include <optional>

class KestrelSettings;
class QButtonGroup;
class QGroupBox;
class QPushButton;
class TNumberEdit;

// The tax-price calculator "Kestrel　単価税込入力": turns a price with consumption tax into the
// unit price without it. Shown modally by the goods line; the standard and reduced rates and the
// rounding item are the settings Tax1, Tax2 and TaxCulc, bound both ways to its controls. One of
// the windows created at start-up; it lives until the program ends.
class TkstlTaxPriceForm : public QDialog {
    Q_OBJECT

public:
    // Without settings: the program's (KestrelSettings::instance()).
    explicit TkstlTaxPriceForm(KestrelSettings *settings = nullptr, QWidget *parent = nullptr);

    // The result: the unit price without tax; 0 after a close without "算出".
    // Places the window at its next showing, once its size is known: its top at `anchor` and its
    // centre above the anchor's x, then kept inside the screen.
    void placeBelow(const QPoint &anchor) { m_anchor = anchor; }

    qint64 UnitPrice = 0;
    // Whether "算出" closed the window at its last showing; the caller takes UnitPrice only then.
    bool Accepted() const { return m_accepted; }

    // Which rate applies (ReducedRadioGoup): the goods line sets it before it shows the window.
    void setRateChoice(TaxPriceRule::RateChoice choice);
    TaxPriceRule::RateChoice rateChoice() const;

    // "算出": compute UnitPrice and close.
    void Button1Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<QPoint> m_anchor;
    void buildWindow();
    TNumberEdit *rateEdit(const char *name, SettingKey key);
    void settingChanged(SettingKey key);
    void padKeyClicked(const QString &caption);

    KestrelSettings *m_settings;
    bool m_accepted = false;
    QButtonGroup *m_reducedGroup = nullptr;
    QButtonGroup *m_roundingGroup = nullptr;
    TNumberEdit *m_tax1 = nullptr;
    TNumberEdit *m_tax2 = nullptr;
    TNumberEdit *m_unit = nullptr;
    QPushButton *m_button1 = nullptr;
};
