#pragma once

#include "core/GoodsLine.h"
#include "shared/GoodsRecord.h"
#include "shared/LiquorTaxBand.h"

#include <QFrame>
#include <QPoint>
#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;
class TNumberEdit;

// One goods line of the sale: the entry controls of one article and, in an export liquor shop, its
// liquor part. The main window creates, numbers and stacks the lines and binds what a line calls
// outside itself (Hooks); the line's values are read and written as one GoodsLine.
class TKstlGoodsFrame : public QFrame {
    Q_OBJECT

public:
    // What the line calls outside itself; an entry not set does nothing (or finds nothing).
    struct Hooks {
        std::function<void(TKstlGoodsFrame *)> setActiveFrame;
        std::function<bool(const QString &)> janCodeSearch;
        std::function<void()> sumButtonClick;
        std::function<void(int number)> delStock;
        // The name of a liquor item code, empty when unknown; raises AppError on a database failure.
        std::function<QString(const QString &)> lqCodeNameLookup;
        // The liquor item picker shown modally: the code and name taken (both empty: none).
        std::function<std::pair<QString, QString>()> pickLqCode;
        // The tax-price calculator shown modally with the rate choice (0 standard, 1 reduced) at a
        // screen position: the unit price when "算出" closed it.
        std::function<std::optional<qint64>(int rateChoice, QPoint topLeft)> taxPrice;
        std::function<void(QObject *, bool)> keyEnabled;
        // The bands of a liquor item code; nullopt on a database failure; raises AppError when the
        // local database stays closed.
        std::function<std::optional<QList<LiquorTaxBand>>(const QString &)> lqTaxBands;
        std::function<bool()> janCheckDigit; // [Pro] JANCD
        std::function<void(bool)> suspendListPainting;
        std::function<void()> scrollListToEnd;
        std::function<QString()> sendFlag; // SendFlagLabel
        // A liquor row was looked up while the liquor part is off: it is entered without it.
        std::function<void()> liquorPartNotApplied;
    };

    explicit TKstlGoodsFrame(QWidget *parent = nullptr);

    Hooks &hooks() { return m_hooks; }

    bool ActiveEdit() const { return m_activeEdit; }
    void setActiveEdit(bool active);
    bool Edited() const { return m_edited; }
    void setEdited(bool edited) { m_edited = edited; }

    int number() const;
    void setNumber(int number);
    // The consumables explanation shown by the question-mark button.
    void setConsumablesHint(const QString &hint);
    void setLiquorPartVisible(bool visible);
    bool liquorPartVisible() const;
    // A cancellation record: the quantity starts at -1 and cannot be positive.
    void setCancellationQuantity(bool cancellation);

    // The line's values as they stand; the recall fills a line through setLine.
    GoodsLine line() const;
    void setLine(const GoodsLine &line);
    // The lookup's row into this line (not confirmed); a liquor rate that cannot be computed shows
    // its message and leaves the price with liquor tax. Without the liquor part (a shop that is not
    // an export liquor shop) a liquor row is entered as an ordinary article at its sale price.
    void FillFromGoods(const GoodsRecord &goods);

    void ResetGoodsData();
    // The confirmation; Sender is the "SET" button or nullptr when code confirms. True when confirmed.
    bool Button1Click(QObject *Sender = nullptr);
    enum class RateOutcome { Computed, BelowThreshold, NoBand, Failed };
    // "税率算出"; with a Sender it shows its notice first and moves the focus on.
    RateOutcome Button2Click(QObject *Sender = nullptr);
    // "単価算出".
    void Button3Click(QObject *Sender = nullptr);
    void UnitNEditExit();
    // Enter in the liquor code field: the name looked up, or code and name emptied with a beep.
    void lqCodeEditKeyPress(QObject *Sender);
    void lqCodeButtonClick();
    void TaxPriceButtonClick();
    void goodsPanelClick();
    void janCodeEditChange();
    void DelSpeedButtonClick();

    // The quantity field (the lookup moves the focus there) and the JAN field.
    void focusQuantity();
    void focusJanCode();

signals:
    // Raised by a confirmation: the object that started it (nullptr from code) and Edited before it.
    void OnAddFrame(QObject *Sender, bool Edited);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    // The article's three rows: number, JAN and name; kind, rate and quantity; prices and buttons.
    void buildGoodsPanel(QVBoxLayout *base, const QFont &small);
    void buildNameRow(QHBoxLayout *row, const QFont &small);
    void buildTypeRow(QHBoxLayout *row, const QFont &small);
    void buildPriceRow(QHBoxLayout *row, const QFont &small);
    // The liquor part's two rows: the check box, item code and alcohol; rate, capacity and bottles.
    void buildLiquorPanel(QVBoxLayout *base, const QFont &small);
    void buildLiquorCodeRow(QHBoxLayout *row, const QFont &small);
    void buildLiquorAmountRow(QHBoxLayout *row);
    // The tab order, the change notes, the buttons' actions and the event filters.
    void wireControls();
    void noteChanges();
    void refreshLiquorEnabling();
    void refreshNameColour();
    void recomputePrice();
    void convertTexts();
    void colourField(QWidget *field, bool focused);
    void enterControl(QWidget *control);
    void leaveControl(QWidget *control);
    bool enterKey(QWidget *control);
    void moveFocusOn(QWidget *from, int steps);
    void showInformation(const QString &text);
    void setStateLabel(GoodsLine::State state);
    void setTaxExcluded(bool excluded);
    bool taxExcluded() const;
    std::pair<bool, bool> snapshotDiffers();

    Hooks m_hooks;
    bool m_activeEdit = false;
    bool m_edited = false;
    bool m_cancellation = false;
    GoodsLine m_lastValues;
    bool m_noting = false;

public:
    // The line's controls, for its own window's tests and the main window's focus moves.
    QFrame *basePanel = nullptr;
    QFrame *goodsPanel = nullptr;
    QFrame *lqPanel = nullptr;
    QLabel *CountLabel = nullptr;
    QLabel *NLabel = nullptr;
    QLineEdit *janCodeEdit = nullptr;
    QLineEdit *goodsNameEdit = nullptr;
    QFrame *Panel2 = nullptr;
    QFrame *Panel3 = nullptr;
    QRadioButton *goodsType1RB = nullptr;
    QRadioButton *goodsType2RB = nullptr;
    QRadioButton *reduced1RB = nullptr;
    QRadioButton *reduced2RB = nullptr;
    QToolButton *QSpeedButton1 = nullptr;
    TNumberEdit *numberNEdit = nullptr;
    QComboBox *unitComboBox = nullptr;
    TNumberEdit *UnitNEdit = nullptr;
    QPushButton *TaxPriceButton = nullptr;
    QLabel *lqUnitLabel = nullptr;
    TNumberEdit *priceNEdit = nullptr;
    QPushButton *Button1 = nullptr;
    QToolButton *DelSpeedButton = nullptr;
    QCheckBox *lqCheckBox = nullptr;
    QFrame *lqCheckHighLightPanel = nullptr;
    QLineEdit *lqCodeEdit = nullptr;
    QToolButton *lqCodeButton = nullptr;
    QLineEdit *lqCodeNameEdit = nullptr;
    TNumberEdit *lqAlcoholNEdit = nullptr;
    QPushButton *Button2 = nullptr;
    TNumberEdit *lqTaxRateNEdit = nullptr;
    TNumberEdit *lqCapacityNEdit = nullptr;
    TNumberEdit *lqNumberNEdit = nullptr;
    QPushButton *Button3 = nullptr;
};
