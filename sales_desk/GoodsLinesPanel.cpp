/*
 * Keeps the goods frames in one list whose order decides their number, object name and position,
 * with the last frame as the entry line. Frames report back through the hooks set in bindLine and
 * through OnAddFrame, on which GoodsLineSet adds a line or returns to the entry line. Scrolling
 * goes through applyStack: it copies the frames' geometry into a GoodsLineStack, runs one
 * operation and writes the tops and the scroll bar back. The owner must set the database hook
 * before the first line is added, because bindLine tests for it while binding.
 */
#include "sales_desk/GoodsLinesPanel.h"

#include "core/CodeLookups.h"
#include "core/KestrelDatabase.h"
#include "core/KestrelSettings.h"
#include "sales_desk/GoodsLineStack.h"
#include "sales_desk/KestrelForms.h"
#include "sales_desk/TKstlGoodsFrame.h"
#include "sales_desk/TkstlKeyBoardForm.h"
#include "sales_desk/TkstlTaxPriceForm.h"
#include "sales_desk/TkstllqCodeListForm.h"
#include "shared/AppError.h"
#include "shared/AppMessageDlg.h"
#include "shared/GoodsRecord.h"
#include "shared/SqlHelpers.h"
#include "shared/WarningSound.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

GoodsLinesPanel::GoodsLinesPanel(KestrelSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("goodsLinesPanel"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("goodsScrollBox"));
    // The frames are placed by hand, not by a layout, so the box's resize and wheel events have to
    // reach eventFilter.
    m_box->installEventFilter(this);
    layout->addWidget(m_box, 1);

    auto *side = new QVBoxLayout;
    side->setContentsMargins(0, 2, 2, 2);
    side->setSpacing(2);
    m_sendFlagLabel = new QLabel(QStringLiteral("新規"), this);
    m_sendFlagLabel->setObjectName(QStringLiteral("SendFlagLabel"));
    m_sendFlagLabel->setAlignment(Qt::AlignCenter);
    side->addWidget(m_sendFlagLabel);
    m_masterSerLabel = new QLabel(this);
    m_masterSerLabel->setObjectName(QStringLiteral("MasterSerLabel"));
    m_masterSerLabel->setAlignment(Qt::AlignCenter);
    side->addWidget(m_masterSerLabel);
    m_top = new QToolButton(this);
    m_top->setObjectName(QStringLiteral("SpeedButton3"));
    m_top->setText(QStringLiteral("TOP"));
    // Without a focus policy a click on the button leaves the keyboard focus in the goods line
    // being edited.
    m_top->setFocusPolicy(Qt::NoFocus);
    m_top->setMinimumSize(56, 36);
    side->addWidget(m_top, 0, Qt::AlignHCenter);
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    m_scrollBar->setObjectName(QStringLiteral("goodsScrollBar"));
    m_scrollBar->setSingleStep(148);
    m_scrollBar->setPageStep(256);
    m_scrollBar->setRange(0, 0);
    m_scrollBar->setMinimumWidth(24);
    side->addWidget(m_scrollBar, 1, Qt::AlignHCenter);
    m_bottom = new QToolButton(this);
    m_bottom->setObjectName(QStringLiteral("SpeedButton2"));
    m_bottom->setText(QStringLiteral("BOTTOM"));
    m_bottom->setFocusPolicy(Qt::NoFocus);
    m_bottom->setMinimumSize(56, 36);
    side->addWidget(m_bottom, 0, Qt::AlignHCenter);
    layout->addLayout(side);

    connect(m_top, &QToolButton::clicked, this, &GoodsLinesPanel::SpeedButton3Click);
    connect(m_bottom, &QToolButton::clicked, this, &GoodsLinesPanel::SpeedButton2Click);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &GoodsLinesPanel::scrollBarMoved);
}

GoodsLinesPanel::~GoodsLinesPanel()
{
    // The frames' hooks capture this panel. Left to the QWidget destructor, the frames would go
    // only after the panel's own members were destroyed.
    ClearGoodsLines();
}

QString GoodsLinesPanel::consumablesHint()
{
    return QStringLiteral("消耗品とは\r\n「食品類・飲料類・薬品類・化粧品類・その他の消耗品」のことです\r\n"
                          "（例：食玩など一般物品と消耗品が一つになった商品は消耗品扱いです）\r\n"
                          "判断が難しい場合は所轄の税務署への問い合わせをお勧めします。");
}

QString GoodsLinesPanel::readFailureText()
{
    return QStringLiteral("エラー　商品テーブルから読み出しできませんでした。");
}

QString GoodsLinesPanel::liquorPartNotAppliedText()
{
    return QStringLiteral("酒税適用物品ですが、輸出酒類販売場の設定がないため、"
                          "酒税の免税は適用せずに通常の物品として入力します。");
}

GoodsLines GoodsLinesPanel::goodsLines() const
{
    GoodsLines lines;
    // Stops one short to leave out the entry line: three frames give two lines, and one frame or
    // none gives an empty list.
    for (qsizetype i = 0; i + 1 < m_frames.size(); ++i)
        lines << m_frames.at(i)->line();
    return lines;
}

bool GoodsLinesPanel::liquorShop() const
{
    return m_settings && m_settings->flag(SettingKey::LqShop);
}

bool GoodsLinesPanel::modification() const
{
    // The label's text is itself the state: whoever changes SendFlagLabel also changes how the
    // lines behave, and a reworded text here must match what is written there.
    return m_sendFlagLabel->text() == QStringLiteral("修正");
}

int GoodsLinesPanel::lineHeight() const
{
    // Falls back to 96 DPI when the owner has set no currentDpi hook.
    const int height
        = GoodsLineStack::lineHeight(m_hooks.currentDpi ? m_hooks.currentDpi() : 96, liquorShop());
    // A font with taller lines than the usual one gets a taller line, never cut controls.
    return m_frames.isEmpty() ? height : qMax(height, m_frames.first()->minimumSizeHint().height());
}

void GoodsLinesPanel::keepLinesWhole(const TKstlGoodsFrame &frame)
{
    // The lines are placed by hand in the box: its minimum keeps the window from pressing them.
    m_box->setMinimumWidth(frame.minimumSizeHint().width());
}

// ---------------------------------------------------------------------------------------------------
// The list

void GoodsLinesPanel::GoodsLineSet(QObject *Sender, bool Edited)
{
    // An empty list or an unedited call makes a new entry line. Otherwise the entry line already
    // exists and only has to be returned to.
    if (m_frames.isEmpty() || !Edited) {
        AddGoodsLine(Sender);
    } else if (Sender && !m_frames.last()->isHidden()) {
        bool changing = false;
        for (TKstlGoodsFrame *frame : std::as_const(m_frames)) {
            // Lines whose label reads "Change" get goodsPanelClick, except the one whose button
            // sent this call. The entry line takes the focus here only if there was no such line.
            if (frame->NLabel->text() == QLatin1String("Change")
                && static_cast<QObject *>(frame->Button1) != Sender) {
                frame->goodsPanelClick();
                changing = true;
            }
        }
        if (!changing)
            m_frames.last()->focusJanCode();
        SpeedButton2Click();
    }
    ArrangeGoodsLines(0);
}

void GoodsLinesPanel::AddGoodsLine(QObject *Sender)
{
    auto *frame = new TKstlGoodsFrame(m_box);
    // Taken before the append, so n is the new frame's index and n + 1 its number.
    const int n = int(m_frames.size());
    // Appended before lineHeight() is asked, which measures the first frame in the list; for the
    // first line that is this very frame.
    m_frames << frame;
    frame->setConsumablesHint(consumablesHint());
    frame->setNumber(n + 1);
    frame->setObjectName(QStringLiteral("qnStockFrame%1").arg(n + 1));
    frame->setEdited(false);
    frame->setCancellationQuantity(m_sendFlagLabel->text() == QStringLiteral("取消"));
    frame->setLiquorPartVisible(liquorShop());
    keepLinesWhole(*frame);
    const int height = lineHeight();
    // Only a provisional place below the previous line, whose y() may be negative while scrolled;
    // SpeedButton2Click at the end restacks if the lines do not fit.
    const int top = n == 0 ? 0 : m_frames.at(n - 1)->y() + height;
    frame->setGeometry(0, top, m_box->width(), height);
    bindLine(frame);
    frame->janCodeEditChange();
    connect(frame, &TKstlGoodsFrame::OnAddFrame, this, &GoodsLinesPanel::GoodsLineSet);
    // In a modification the entry line is hidden once it would be the 51st frame, which leaves 50
    // goods lines. The explicit call is also needed to show a frame created after its parent is
    // already on screen.
    frame->setVisible(!(m_frames.size() > 50 && modification()));
    // A null Sender adds the line without moving the focus, as does a goods tab that is not shown.
    if (Sender && m_hooks.goodsTabShown && m_hooks.goodsTabShown())
        frame->focusJanCode();
    SpeedButton2Click();
}

void GoodsLinesPanel::bindLine(TKstlGoodsFrame *frame)
{
    TKstlGoodsFrame::Hooks &hooks = frame->hooks();
    hooks.setActiveFrame = [this](TKstlGoodsFrame *f) { SetActiveFrame(f); };
    hooks.janCodeSearch = [this](const QString &code) {
        // JanCodeSearch lets a failed reconnect out as AppError. It is turned into a message here,
        // and the frame sees the same false as for a code that was not found.
        try {
            return JanCodeSearch(code);
        } catch (const AppError &error) {
            AppMessageDlg(error.message(), MsgKind::Error, MsgButton::OK);
            return false;
        }
    };
    hooks.sumButtonClick = [this] {
        // Tested at each call, so the owner may set this hook after the lines exist, unlike the
        // database hook below.
        if (m_hooks.sumButtonClick)
            m_hooks.sumButtonClick();
    };
    hooks.delStock = [this](int number) { DelStock(number); };
    hooks.janCheckDigit = [this] { return m_settings && m_settings->flag(SettingKey::JANCD); };
    hooks.suspendListPainting = [this](bool suspend) { m_box->setUpdatesEnabled(!suspend); };
    // Moving the bar emits valueChanged, and scrollBarMoved then moves the lines. If the bar is
    // already at its maximum nothing is emitted and the lines stay where they are.
    hooks.scrollListToEnd = [this] { m_scrollBar->setValue(m_scrollBar->maximum()); };
    hooks.sendFlag = [this] { return m_sendFlagLabel->text(); };
    hooks.liquorPartNotApplied = [this] {
        // The exchange returns the old flag while setting it, so the first call shows the notice
        // and later ones return early until ClearGoodsLines resets it.
        if (std::exchange(m_liquorNoticeShown, true))
            return;
        AppMessageDlg(liquorPartNotAppliedText(), MsgKind::Information, MsgButton::OK);
    };
    // Decided once per frame: a line bound without a database keeps these two lookups unset, even
    // if the hook is set later.
    if (m_hooks.database) {
        hooks.lqCodeNameLookup = [this](const QString &code) {
            return CodeLookups(m_hooks.database().database(KestrelDatabase::Connection::Local1))
                .lqCodeNameLookup(code);
        };
        hooks.lqTaxBands = [this](const QString &code) -> std::optional<QList<LiquorTaxBand>> {
            KestrelDatabase &db = m_hooks.database();
            db.checkConnect(KestrelDatabase::Connection::Local1);
            try {
                return ReadLiquorTaxBands(db.database(KestrelDatabase::Connection::Local1), code);
            } catch (const AppError &) {
                return std::nullopt; // rolled back; the rate stays as it was
            }
        };
    }
    // The program's picker, calculator and keyboard; tests without them leave these unset. The
    // picker and the calculator are made when first used, not with each goods line.
    if (KestrelForms *forms = KestrelForms::current()) {
        // Looks the picker up at each call and runs it modally. Without a picker the result is a
        // pair of empty strings.
        hooks.pickLqCode = []() -> std::pair<QString, QString> {
            TkstllqCodeListForm *picker = KestrelForms::currentForm(&KestrelForms::kstllqCodeListForm);
            if (!picker)
                return {};
            picker->exec();
            return { picker->lqCode_Code, picker->lqCode_Name };
        };
        hooks.taxPrice = [](int choice, QPoint anchor) -> std::optional<qint64> {
            TkstlTaxPriceForm *calculator = KestrelForms::currentForm(&KestrelForms::kstlTaxPriceForm);
            if (!calculator)
                return std::nullopt;
            calculator->setRateChoice(
                choice == 1 ? TaxPriceRule::RateChoice::Reduced : TaxPriceRule::RateChoice::Standard);
            calculator->placeBelow(anchor);
            calculator->exec();
            // A calculator closed without accepting gives no value, which the caller can tell
            // apart from an accepted price of 0.
            if (!calculator->Accepted())
                return std::nullopt;
            return calculator->UnitPrice;
        };
        // Unlike the picker and the calculator, the keyboard is fetched now and its pointer kept
        // in the hook, so it has to outlive the use of this line.
        if (TkstlKeyBoardForm *keyboard = forms->kstlKeyBoardForm())
            hooks.keyEnabled
                = [keyboard](QObject *sender, bool enabled) { keyboard->KeyEnabled(sender, enabled); };
    }
}

void GoodsLinesPanel::ClearGoodsLines()
{
    // The member list is emptied first, so anything that calls back into the panel during the
    // deletes finds no half-deleted frames. The deletes are immediate: do not call this from a
    // handler of one of the lines. Afterwards there is no entry line until GoodsLineSet or
    // AddGoodsLine makes one.
    const QList<TKstlGoodsFrame *> frames = std::exchange(m_frames, {});
    for (TKstlGoodsFrame *frame : frames)
        delete frame;
    m_liquorNoticeShown = false;
}

void GoodsLinesPanel::SetActiveFrame(TKstlGoodsFrame *ActiveFrame)
{
    // The other lines are switched off before the new one is switched on, so at most one line is
    // active, which JanCodeSearch relies on. A null ActiveFrame just switches them all off.
    for (TKstlGoodsFrame *frame : std::as_const(m_frames))
        if (frame != ActiveFrame && frame->ActiveEdit())
            frame->setActiveEdit(false);
    if (!ActiveFrame)
        return;
    if (!ActiveFrame->ActiveEdit())
        ActiveFrame->setActiveEdit(true);
    if (ActiveFrame->y() + ActiveFrame->height() > m_box->height() || ActiveFrame->y() < 0)
        ArrangeGoodsLines(0);
}

void GoodsLinesPanel::DelStock(int index_no)
{
    // Numbers outside 1 to the line count are ignored, which also covers an empty list.
    if (index_no < 1 || index_no > m_frames.size())
        return;
    const bool wasLast = index_no == m_frames.size();
    TKstlGoodsFrame *removed = m_frames.takeAt(index_no - 1);
    removed->hide();
    // The frame lives on until the event loop frees it; without a name it cannot be confused with
    // the line that takes over its number.
    removed->setObjectName(QString());
    // Called from the line's own button: it is freed once that handler has returned.
    removed->deleteLater();
    placeStackedBelow(index_no - 1);
    // Deleting the entry line must not leave the list without one, so an empty line is added at
    // once.
    if (wasLast)
        GoodsLineSet(this, false);
    renumber();
    // In a modification, going from 51 frames to 50 brings the hidden entry line back.
    if (!m_frames.isEmpty())
        m_frames.last()->setVisible(!(m_frames.size() > 50 && modification()));
    ArrangeGoodsLines(0);
}

void GoodsLinesPanel::placeStackedBelow(int from)
{
    for (qsizetype i = from; i < m_frames.size(); ++i) {
        // Each line hangs on the one before it, so the loop must run upward. When the first line
        // was removed, its successor goes to 0 and the rest follow.
        const int top = i == 0 ? 0 : m_frames.at(i - 1)->y() + m_frames.at(i - 1)->height();
        m_frames.at(i)->move(0, top);
    }
}

void GoodsLinesPanel::renumber()
{
    for (qsizetype i = 0; i < m_frames.size(); ++i) {
        m_frames.at(i)->setNumber(int(i + 1));
        m_frames.at(i)->setObjectName(QStringLiteral("qnStockFrame%1").arg(i + 1));
    }
}

void GoodsLinesPanel::ChangegoodsFrame_Height()
{
    // All lines are switched before anything is measured, since keepLinesWhole and lineHeight read
    // the size hint of the first frame.
    for (TKstlGoodsFrame *frame : std::as_const(m_frames))
        frame->setLiquorPartVisible(liquorShop());
    if (!m_frames.isEmpty())
        keepLinesWhole(*m_frames.first());
    const int height = lineHeight();
    int top = 0;
    for (TKstlGoodsFrame *frame : std::as_const(m_frames)) {
        frame->setGeometry(0, top, m_box->width(), height);
        top += height;
    }
    if (m_hooks.liquorPartChanged)
        m_hooks.liquorPartChanged();
    ArrangeGoodsLines(0);
}

void GoodsLinesPanel::TabSheet3Show()
{
    // isHidden() tells whether the line itself was hidden, as the entry line of a full
    // modification is, whatever the state of the tab around it.
    if (!m_frames.isEmpty() && !m_frames.last()->isHidden())
        m_frames.last()->focusJanCode();
}

bool GoodsLinesPanel::JanCodeSearch(const QString &AJanCode)
{
    TKstlGoodsFrame *active = nullptr;
    for (TKstlGoodsFrame *frame : std::as_const(m_frames))
        if (frame->ActiveEdit()) {
            active = frame;
            break;
        }
    // Without an active line or a database there is nothing to fill, so the search ends without
    // sound or message.
    if (!active || !m_hooks.database)
        return false;
    KestrelDatabase &db = m_hooks.database();
    // Stands outside the try on purpose of the contract: its AppError goes to the caller, while a
    // failed read below ends in a message and false.
    db.checkConnect(KestrelDatabase::Connection::Goods);
    try {
        QSqlDatabase goods = db.database(KestrelDatabase::Connection::Goods);
        const std::optional<GoodsRecord> row
            = RunInTransaction(goods, [&] { return FindGoodsByJan(goods, AJanCode); });
        if (!row) {
            // An unknown code clears the goods data of the line. A failed read does not come
            // through here, so the line keeps what it showed.
            active->ResetGoodsData();
            WarningBeep();
            return false;
        }
        active->FillFromGoods(*row);
        active->focusQuantity();
        return true;
    } catch (const AppError &) {
        WarningBeep();
        AppMessageDlg(readFailureText(), MsgKind::Warning, MsgButton::OK);
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------
// Scrolling

template <typename Op> void GoodsLinesPanel::applyStack(Op &&op)
{
    QList<GoodsLineStack::Line> lines;
    // isHidden() rather than isVisible(): on a tab that is not shown every frame is invisible, and
    // the visible height would come out as 0.
    for (TKstlGoodsFrame *frame : std::as_const(m_frames))
        lines << GoodsLineStack::Line { frame->y(), frame->height(), !frame->isHidden() };
    GoodsLineStack stack(lines, m_box->height());
    op(stack);
    for (qsizetype i = 0; i < m_frames.size(); ++i)
        m_frames.at(i)->move(0, stack.lines().at(i).top);
    // Without the blocker the new range or value would emit valueChanged, and scrollBarMoved would
    // start another pass from inside this one.
    const QSignalBlocker blocker(m_scrollBar);
    // The range comes before the value, because the bar clamps a value to the range it has at that
    // moment.
    m_scrollBar->setRange(0, stack.scrollMaximum());
    m_scrollBar->setValue(stack.scrollPosition());
}

void GoodsLinesPanel::ArrangeGoodsLines(int ADelta)
{
    applyStack([ADelta](GoodsLineStack &stack) { stack.arrange(ADelta); });
}

void GoodsLinesPanel::SpeedButton2Click()
{
    applyStack([](GoodsLineStack &stack) { stack.bottom(); });
}

void GoodsLinesPanel::SpeedButton3Click()
{
    applyStack([](GoodsLineStack &stack) { stack.top(); });
}

void GoodsLinesPanel::scrollBarMoved(int position)
{
    applyStack([position](GoodsLineStack &stack) { stack.scrollTo(position); });
}

void GoodsLinesPanel::wheelScroll(int pixels)
{
    m_box->setUpdatesEnabled(false);
    // Only the sign of the wheel movement counts: an angle of 15 and one of 120 both move the
    // lines by 20.
    ArrangeGoodsLines(pixels > 0 ? GoodsLineStack::kWheelStep : -GoodsLineStack::kWheelStep);
    m_box->setUpdatesEnabled(true);
}

bool GoodsLinesPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_box) {
        if (event->type() == QEvent::Resize) {
            // The lines follow the box's width but keep their height; arrange(0) then closes any
            // room the new box height has opened.
            for (TKstlGoodsFrame *frame : std::as_const(m_frames))
                frame->resize(m_box->width(), frame->height());
            ArrangeGoodsLines(0);
        } else if (event->type() == QEvent::Wheel) {
            const int delta = static_cast<QWheelEvent *>(event)->angleDelta().y();
            if (delta != 0)
                wheelScroll(delta);
            // Vertical or not, the wheel event is consumed here, so it does not travel on to the
            // widgets around the box.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
