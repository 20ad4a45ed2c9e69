/*
 * Builds a strip of coloured notice panels and keeps its visibility, panel order and widths in
 * step with what is shown. buildNoticeStrip creates the panels hidden and has to run before the
 * notices are set, since later code finds them by object name through noticePanel. The setters go
 * through setNoticeVisible, which reports the panel to m_strip, lays the panels out in m_strip's
 * order and ends in UpdatePanelSetSize, where sizes and scroll arrows are settled.
 * UpdateTimerTimer and updateSendNotices work out their notices from hooks and settings, while the
 * button handlers mostly pass the click on to a hook that may be unset.
 */
#include "sales_desk/TkstlMainForm.h"

#include "core/KestrelProgramValues.h"
#include "core/KestrelSettings.h"
#include "sales_desk/CertificateNotice.h"
#include "sales_desk/MainFormFont.h"
#include "shared/AppMessageDlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

// The notice strip above the pages: its panels, their order and width, the scroll arrows, and the
// buttons on the panels.

namespace {

// A TColor keeps blue in the high byte and red in the low one: 10352639 is 0x9DF7FF, so red is FF,
// green F7 and blue 9D.
const QColor kNoticeYellow(0xFF, 0xF7, 0x9D); // 10352639 as a TColor
const QColor kNoticeRed(0xFF, 0x34, 0x34); // 3421439 as a TColor
constexpr int kNoticeButtonWidth = 50;
// The strip keeps a little of the window's background above and below its panels; a panel keeps a
// margin inside around its labels.
constexpr int kNoticePanelHeight = 26;
// The extra 4 pixels are the top and bottom margins of 2 that buildNoticeStrip gives the row, so
// 26 becomes 30. Change them together, or the panels no longer fit.
constexpr int kNoticeStripHeight = kNoticePanelHeight + 4;

} // namespace

void TkstlMainForm::buildNoticeStrip(QWidget *parent)
{
    m_updatePageScroller = new QWidget(parent);
    m_updatePageScroller->setObjectName(QStringLiteral("UpdatePageScroller"));
    m_updatePageScroller->setFixedHeight(kNoticeStripHeight);
    auto *row = new QHBoxLayout(m_updatePageScroller);
    row->setContentsMargins(NoticeStrip::kGap, 2, NoticeStrip::kGap, 2);
    row->setSpacing(0);

    m_noticeLeft = new QToolButton(m_updatePageScroller);
    m_noticeLeft->setArrowType(Qt::LeftArrow);
    // Holding the arrow down repeats the click, so the strip moves on by 20 pixels at a time.
    m_noticeLeft->setAutoRepeat(true);
    connect(m_noticeLeft, &QToolButton::clicked, this, [this] { scrollNotices(-20); });
    m_noticeArea = new QScrollArea(m_updatePageScroller);
    m_noticeArea->setFrameShape(QFrame::NoFrame);
    // The bar is hidden but still holds the scroll position, which scrollNotices moves.
    m_noticeArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_noticeArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // UpdatePanelSetSize gives the inner widget its exact size. If the area resized it, the panels
    // could be squeezed into the strip instead of scrolling.
    m_noticeArea->setWidgetResizable(false);
    m_noticeRight = new QToolButton(m_updatePageScroller);
    m_noticeRight->setArrowType(Qt::RightArrow);
    m_noticeRight->setAutoRepeat(true);
    connect(m_noticeRight, &QToolButton::clicked, this, [this] { scrollNotices(20); });
    row->addWidget(m_noticeLeft);
    row->addWidget(m_noticeArea, 1);
    row->addWidget(m_noticeRight);

    // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
    m_updatePanel = new QWidget;
    m_updatePanel->setObjectName(QStringLiteral("UpdatePanel"));
    auto *panels = new QHBoxLayout(m_updatePanel);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(NoticeStrip::kGap);
    // The stretch has to be in the layout before the first panel, because addNoticePanel inserts
    // in front of the last item.
    panels->addStretch(1);
    m_noticeArea->setWidget(m_updatePanel);

    const QString update = QStringLiteral("更新");
    const QString check = QStringLiteral("確認");
    // The one empty text still creates a label, which UpdateTimerTimer fills in later. An empty
    // list would leave it no label to find.
    addNoticePanel(QStringLiteral("ClientUpdatePanel"), kNoticeYellow, { QString() },
        QStringLiteral("ClientUpdateButton"), QStringLiteral("設定"), false);
    addNoticePanel(QStringLiteral("ProgramUpdatePanel"), kNoticeYellow,
        { QStringLiteral("アプリ:アップデートがあります") }, QStringLiteral("ProgramUpdateButton"), update,
        false);
    addNoticePanel(QStringLiteral("CodeUpdatePanel"), kNoticeYellow,
        { QStringLiteral("各種設定コード:親PCでアップデートしてください") },
        QStringLiteral("CodeUpdateButton"), update, false);
    addNoticePanel(QStringLiteral("OfflinePanel"), kNoticeRed,
        { QStringLiteral("インターネット未接続"), QStringLiteral("国税庁サーバーへ送信できません") },
        QString(), QString(), true);
    addNoticePanel(QStringLiteral("DataErrorPanel"), kNoticeRed, { QStringLiteral("データ:修正が必要です") },
        QStringLiteral("DataErrorButton"), check, true);
    addNoticePanel(QStringLiteral("TestSendInfoPanel"), kNoticeRed, { QStringLiteral("送信先:テスト環境") },
        QString(), QString(), true);
    addNoticePanel(QStringLiteral("SendPauseInfoPanel"), kNoticeRed, { QStringLiteral("送信:停止中") },
        QString(), QString(), true);
    addNoticePanel(QStringLiteral("VJKeyErrorPanel"), kNoticeRed,
        { QStringLiteral("Visit Japan Web QRコード利用不可") }, QStringLiteral("VJKeyErrorButton"), check,
        true);

    // The buttons are looked up by the names given above, so these connections must follow the
    // addNoticePanel calls, and a renamed button has to be renamed here too.
    connect(findChild<QPushButton *>(QStringLiteral("ClientUpdateButton")), &QPushButton::clicked, this,
        &TkstlMainForm::ClientUpdateButtonClick);
    connect(findChild<QPushButton *>(QStringLiteral("ProgramUpdateButton")), &QPushButton::clicked, this,
        &TkstlMainForm::ProgramUpdateButtonClick);
    connect(findChild<QPushButton *>(QStringLiteral("CodeUpdateButton")), &QPushButton::clicked, this,
        &TkstlMainForm::CodeUpdateButtonClick);
    connect(findChild<QPushButton *>(QStringLiteral("DataErrorButton")), &QPushButton::clicked, this,
        &TkstlMainForm::DataErrorButtonClick);
    connect(findChild<QPushButton *>(QStringLiteral("VJKeyErrorButton")), &QPushButton::clicked, this,
        &TkstlMainForm::VJKeyErrorButtonClick);

    m_updatePageScroller->installEventFilter(this);
    UpdatePanelSetSize();
}

// Builds one hidden panel and enters it under the same name in m_noticePanels and m_strip, which
// must stay matched because setNoticeVisible looks up m_strip's names among the panels. An empty
// buttonName gives a panel without a button.
QFrame *TkstlMainForm::addNoticePanel(const QString &name, const QColor &colour, const QStringList &texts,
    const QString &buttonName, const QString &buttonText, bool red)
{
    auto *panel = new QFrame(m_updatePanel);
    panel->setObjectName(name);
    // Without this a plain child frame would not paint the Window colour set below.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, colour);
    pal.setColor(QPalette::WindowText, red ? QColor(Qt::white) : QColor(Qt::black));
    panel->setPalette(pal);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(NoticeStrip::kMargin / 2, 1, NoticeStrip::kMargin / 2, 1);
    row->setSpacing(0);

    const bool twoLabels = texts.size() > 1;
    QWidget *labels = panel;
    QVBoxLayout *column = nullptr;
    if (twoLabels) {
        labels = new QWidget(panel);
        column = new QVBoxLayout(labels);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        row->addWidget(labels);
    }
    // The name has to end in "Panel", as that many characters are cut off unchecked:
    // "DataErrorPanel" gives "DataErrorLabel", and with two texts "OfflinePanel" gives
    // "OfflineLabel1" and "OfflineLabel2".
    const QString base = name.left(name.size() - int(qstrlen("Panel")));
    for (int i = 0; i < texts.size(); ++i) {
        auto *label = new QLabel(texts.at(i), labels);
        label->setObjectName(
            base + QStringLiteral("Label") + (twoLabels ? QString::number(i + 1) : QString()));
        label->setFont(twoLabels ? MainFormFont(11, true) : MainFormFont(13));
        label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        // Two lines share the panel: each gets half, the font's leading left out.
        if (twoLabels)
            label->setFixedHeight(12);
        if (column)
            column->addWidget(label);
        else
            row->addWidget(label);
    }
    if (!buttonName.isEmpty()) {
        auto *button = new QPushButton(buttonText, panel);
        button->setObjectName(buttonName);
        button->setFont(MainFormFont(12));
        // The height is 26 - 4 = 22, which fits the 24 pixels left inside the panel's margins of
        // 1. The fixed width is also what noticeWidth reads.
        button->setFixedSize(kNoticeButtonWidth, kNoticePanelHeight - 4);
        // The button keeps the theme's colours: only the panel's own roles are set above.
        row->addWidget(button);
    }
    panel->setFixedHeight(kNoticePanelHeight);
    panel->hide();
    // A panel added later goes before the closing stretch.
    auto *panels = static_cast<QHBoxLayout *>(m_updatePanel->layout());
    // With only the stretch present count() is 1, so the first panel goes in at 0, the next at 1,
    // and the stretch stays last.
    panels->insertWidget(panels->count() - 1, panel);
    m_noticePanels.append(panel);
    m_strip.addPanel(name);
    return panel;
}

// Returns null for an unknown name. setNoticeVisible accepts that, but callers that use the panel
// directly rely on the name being one from buildNoticeStrip.
QFrame *TkstlMainForm::noticePanel(const QString &name) const
{
    for (QFrame *panel : m_noticePanels)
        if (panel->objectName() == name)
            return panel;
    return nullptr;
}

// Takes the widest label, not the sum, because two labels stand one above the other. findChildren
// searches nested widgets too, so it also reaches the labels inside the two-line column.
int TkstlMainForm::noticeWidth(QFrame *panel) const
{
    int labelWidth = 0;
    for (QLabel *label : panel->findChildren<QLabel *>())
        labelWidth = qMax(labelWidth, label->sizeHint().width());
    auto *button = panel->findChild<QPushButton *>();
    return NoticeStrip::panelWidth(labelWidth, button ? button->width() : 0);
}

// Shows or hides a panel; null is ignored. Hiding needs no call to m_strip here, because
// UpdatePanelSetSize reads the panel's state afterwards and reports it.
void TkstlMainForm::setNoticeVisible(QFrame *panel, bool visible)
{
    if (!panel)
        return;
    if (visible) {
        m_strip.show(panel->objectName(), noticeWidth(panel));
        // Lay the panels out in the strip's order.
        auto *panels = static_cast<QHBoxLayout *>(m_updatePanel->layout());
        // Each pass takes a panel out and puts it back at its place, so after pass i the positions
        // 0 to i are final and the stretch is pushed to the end. removeWidget only takes it out of
        // the layout; the panel keeps its parent.
        for (int i = 0; i < m_strip.panels().size(); ++i) {
            QFrame *each = noticePanel(m_strip.panels().at(i).name);
            panels->removeWidget(each);
            panels->insertWidget(i, each);
        }
    }
    panel->setVisible(visible);
    UpdatePanelSetSize();
}

// Brings m_strip, the panel widths and the arrows in line with the panels' present state. Call it
// after changing a panel's visibility directly, as UpdateTimerTimer does.
void TkstlMainForm::UpdatePanelSetSize()
{
    // Other parts may have shown or hidden a panel themselves: take what the window has.
    for (QFrame *panel : std::as_const(m_noticePanels)) {
        // A hidden panel takes no room, and measuring its text would load its fonts for nothing:
        // it is measured when it shows.
        if (panel->isHidden()) {
            m_strip.update(panel->objectName(), false, 0);
            continue;
        }
        const int width = noticeWidth(panel);
        panel->setFixedWidth(width);
        m_strip.update(panel->objectName(), true, width);
    }
    const bool any = m_strip.stripVisible();
    // Hiding the scroller does not change what isHidden() says of the panels inside, since that
    // reports only a widget's own hidden state. A later call can therefore still tell which panels
    // belong in the strip.
    m_updatePageScroller->setVisible(any);
    if (!any)
        return;
    const int total = m_strip.stripWidth();
    m_updatePanel->setFixedSize(total, kNoticePanelHeight);
    // Scroll arrows only while the panels are wider than the strip.
    const bool overflow = total > m_updatePageScroller->width();
    m_noticeLeft->setVisible(overflow);
    m_noticeRight->setVisible(overflow);
}

void TkstlMainForm::updateSendNotices()
{
    QFrame *test = noticePanel(QStringLiteral("TestSendInfoPanel"));
    QFrame *pause = noticePanel(QStringLiteral("SendPauseInfoPanel"));
    const bool testShown = m_settings->sendToTestServer();
    const bool pauseShown = m_settings->flag(SettingKey::SendPause);
    // Acts only on a change: with the setting on and the panel hidden, true != false shows it,
    // while a repeated call with the same settings leaves the layout alone.
    if (testShown != !test->isHidden())
        setNoticeVisible(test, testShown);
    if (pauseShown != !pause->isHidden())
        setNoticeVisible(pause, pauseShown);
}

void TkstlMainForm::scrollNotices(int step)
{
    QScrollBar *bar = m_noticeArea->horizontalScrollBar();
    // The scroll bar keeps its value in range, so a step of -20 from 10 stops at 0.
    bar->setValue(bar->value() + step);
}

// Runs the update hooks, then works out the certificate notice afresh. firstShow also calls it
// directly and reads UpdateInstallerStarted right after.
void TkstlMainForm::UpdateTimerTimer()
{
    if (m_hooks.showUpdateDates)
        m_hooks.showUpdateDates();
    if (m_hooks.silentUpdateCheck)
        m_hooks.silentUpdateCheck();

    QFrame *panel = noticePanel(QStringLiteral("ClientUpdatePanel"));
    // Starts from hidden, so an empty text below leaves no old notice standing. This bypasses
    // setNoticeVisible, which is why the method ends with UpdatePanelSetSize.
    panel->setVisible(false);
    // Without the hook the notice is worked out as for no certificate, with an invalid expiry
    // date.
    const auto [dateLabel, expiry] = m_hooks.clientCertificateDates
        ? m_hooks.clientCertificateDates()
        : std::pair { CertificateNotice::kNoCertificateLabel, QDateTime() };
    const QString text = CertificateNotice::text(m_settings->isMainPc(), dateLabel, expiry, now());
    if (!text.isEmpty()) {
        // The text goes in before the panel is shown, because setNoticeVisible measures the label.
        panel->findChild<QLabel *>()->setText(text);
        setNoticeVisible(panel, true);
    }
    UpdatePanelSetSize();
}

void TkstlMainForm::showOfflineNotice(bool offline)
{
    setNoticeVisible(noticePanel(QStringLiteral("OfflinePanel")), offline);
}

void TkstlMainForm::setProgramUpdateNotice(bool visible)
{
    setNoticeVisible(noticePanel(QStringLiteral("ProgramUpdatePanel")), visible);
}

// Text and button are set only when showing, and before setNoticeVisible measures the panel. When
// hiding, both arguments are ignored.
void TkstlMainForm::setCodeUpdateNotice(bool visible, const QString &text, bool withButton)
{
    QFrame *panel = noticePanel(QStringLiteral("CodeUpdatePanel"));
    if (visible) {
        panel->findChild<QLabel *>()->setText(text);
        panel->findChild<QPushButton *>()->setVisible(withButton);
    }
    setNoticeVisible(panel, visible);
}

void TkstlMainForm::showKeySetErrorNotice(bool shown)
{
    setNoticeVisible(noticePanel(QStringLiteral("VJKeyErrorPanel")), shown);
}

void TkstlMainForm::ClientUpdateButtonClick()
{
    if (m_hooks.showSettings)
        m_hooks.showSettings(QStringLiteral("TabSheet3"));
}

void TkstlMainForm::ProgramUpdateButtonClick()
{
    if (m_hooks.updateCheckWithDialogs)
        m_hooks.updateCheckWithDialogs();
    // Read after the hook has returned, so an installer started during the check ends the program
    // at once. close() delivers its event within the call, so m_quitFlag is already set when that
    // event arrives.
    if (UpdateInstallerStarted) {
        m_quitFlag = true;
        close();
    }
}

void TkstlMainForm::CodeUpdateButtonClick()
{
    if (m_hooks.refreshCodeTables)
        m_hooks.refreshCodeTables();
}

void TkstlMainForm::DataErrorButtonClick()
{
    if (m_hooks.showDataErrors)
        m_hooks.showDataErrors();
}

void TkstlMainForm::VJKeyErrorButtonClick()
{
    const MsgButton answer = AppMessageDlg(
        QStringLiteral("Visit Japan Web QRコード：有効な検証用公開鍵がありません。再取得しますか。"),
        MsgKind::Warning, MsgButton::Yes | MsgButton::No);
    // Any answer other than Yes leaves the keys as they are.
    if (answer == MsgButton::Yes && m_hooks.refetchKeySet)
        m_hooks.refetchKeySet();
}
