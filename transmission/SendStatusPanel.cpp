/*
 * Shows the sender's state: a countdown, a picture during a post, an error label and a short log.
 * StartCountdown() sets the remaining time and the bar's range, and each timer tick lowers the one
 * and moves the other. BindSendStatusPanel() connects the sender's host entries to these methods.
 * The methods touch widgets directly, so they must run on the main thread.
 */
#include "transmission/SendStatusPanel.h"

#include "transmission/TKstlSendDataTh.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

SendStatusPanel::SendStatusPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SendStatusPanel"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("SendTimeListBox"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);

    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("SendImage"));
    m_image->setToolTip(QStringLiteral("送信中"));
    m_image->hide();

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("ErrorLabel"));
    m_error->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_error->setWordWrap(true);
    m_error->hide();

    m_timeLabel = new QLabel(this);
    m_timeLabel->setObjectName(QStringLiteral("SendTimeLabel"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("SendCounterProgressBar"));
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(8);
    m_progress->setRange(0, 15000);
    m_progress->setValue(0);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("SendCounterTimer"));
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &SendStatusPanel::SendCounterTimerTimer);

    auto *top = new QHBoxLayout;
    top->addWidget(m_timeLabel, 1);
    top->addWidget(m_image);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_progress);
    layout->addWidget(m_error);
    layout->addWidget(m_list, 1);
}

void SendStatusPanel::StartCountdown(int intervalMs)
{
    m_leftMs = intervalMs;
    // The maximum is kept at 1 or more because a QProgressBar with the range 0 to 0 turns into a
    // busy indicator.
    m_progress->setRange(0, qMax(intervalMs, 1));
    m_progress->setValue(0);
    if (!m_timer->isActive()) // enabling a running timer does not restart its ticks
        m_timer->start();
}

void SendStatusPanel::addLogLines(const QStringList &topFirst)
{
    // Each line goes in at row 0, so the walk runs from last to first: for A, B, C it inserts C,
    // B, A and A ends topmost.
    for (qsizetype i = topFirst.size() - 1; i >= 0; --i)
        m_list->insertItem(0, topFirst.at(i));
    // takeItem() gives up the list's ownership of the item, so it has to be deleted here.
    while (m_list->count() > 50)
        delete m_list->takeItem(m_list->count() - 1);
}

void SendStatusPanel::showSending(bool sending)
{
    // The style's icon is looked up in the desktop's icon theme: at the first send, not at start.
    if (sending && m_image->pixmap().isNull())
        m_image->setPixmap(style()->standardIcon(QStyle::SP_ArrowUp).pixmap(24, 24));
    m_image->setVisible(sending);
    // Painted at once, without waiting for the event loop to come round.
    m_image->repaint();
}

void SendStatusPanel::setErrorLabel(const QString &text, bool shown)
{
    m_error->setText(text);
    m_error->setVisible(shown);
}

void SendStatusPanel::SendCounterTimerTimer()
{
    // Time is counted in ticks of the timer's interval, not read from a clock. At 0 it stays there
    // while the timer goes on, until the next StartCountdown().
    m_leftMs = qMax<qint64>(0, m_leftMs - m_timer->interval());
    const qint64 seconds = m_leftMs / 1000;
    const QString left = QStringLiteral("%1:%2")
                             .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    const bool mainPc = !m_isMainPc || m_isMainPc();
    m_timeLabel->setText(
        (mainPc ? QStringLiteral("次の送信まで ") : QStringLiteral("次の表示更新まで ")) + left);
    // The bar fills as time runs out: with a range of 15000 and 14500 ms left it stands at 500,
    // and the label reads 00:14.
    m_progress->setValue(int(qMax<qint64>(m_progress->minimum(), m_progress->maximum() - m_leftMs)));
}

QStringList SendStatusPanel::logLines() const
{
    QStringList lines;
    for (int i = 0; i < m_list->count(); ++i)
        lines << m_list->item(i)->text();
    return lines;
}

// Each entry keeps its own copy of the lookup and calls it anew, so a call made while there is no
// panel does nothing.
void BindSendStatusPanel(SendDataThHost &host, std::function<SendStatusPanel *()> panel)
{
    host.startCountdown = [panel](int intervalMs) {
        if (SendStatusPanel *p = panel())
            p->StartCountdown(intervalMs);
    };
    host.addLogLines = [panel](const QStringList &topFirst) {
        if (SendStatusPanel *p = panel())
            p->addLogLines(topFirst);
    };
    host.showSending = [panel](bool sending) {
        if (SendStatusPanel *p = panel())
            p->showSending(sending);
    };
    host.setErrorLabel = [panel](const QString &text, bool shown) {
        if (SendStatusPanel *p = panel()) {
            p->setErrorLabel(text, shown);
            // The result shows at once, also while the main thread is busy right after.
            p->window()->repaint();
        }
    };
}
