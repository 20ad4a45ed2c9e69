/*
 * Shows how far a download has come and passes on the user's wish to stop it. The window opens
 * with bar and button hidden; startProgress() reveals them, setProgress() updates them and
 * setFinished() fills the bar. The button, Esc and a close request all end in abortRequested(),
 * and none of them closes the window, so its owner has to.
 */
#include "maintenance/TKstlDLForm.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

TKstlDLForm::TKstlDLForm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TKstlDLForm"));
    setWindowTitle(QStringLiteral("Kestrel ダウンロード"));
    setFixedSize(441, 103);
    setWindowModality(Qt::ApplicationModal);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(10);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(30);
    m_progressBar->hide();
    layout->addWidget(m_progressBar);

    // The status text sits inside the bar, filling it.
    auto *inside = new QHBoxLayout(m_progressBar);
    inside->setContentsMargins(0, 0, 0, 0);
    m_statusLabel = new QLabel(m_progressBar);
    m_statusLabel->setObjectName(QStringLiteral("StatusLabel"));
    m_statusLabel->setAlignment(Qt::AlignCenter);
    // Lets the bar show through behind the text.
    m_statusLabel->setAttribute(Qt::WA_TranslucentBackground);
    inside->addWidget(m_statusLabel);

    m_abortButton = new QPushButton(QStringLiteral("ダウンロード中止(ESC)"), this);
    m_abortButton->setObjectName(QStringLiteral("AbortBitBtn"));
    // Enter aborts as well, as the button is the default one and gets the focus in
    // startProgress().
    m_abortButton->setDefault(true);
    m_abortButton->setMinimumWidth(200);
    m_abortButton->hide();
    connect(m_abortButton, &QPushButton::clicked, this, &TKstlDLForm::AbortBitBtnClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_abortButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addStretch();
}

void TKstlDLForm::showCentred()
{
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    // A hidden owner has no useful place on the screen, so the primary screen serves then; without
    // either the window stays where the system puts it.
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    activateWindow();
}

void TKstlDLForm::startProgress()
{
    m_statusLabel->clear();
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->show();
    m_abortButton->show();
    m_abortButton->setFocus();
}

int TKstlDLForm::percent(qint64 received, qint64 total)
{
    if (total <= 0)
        return 0;
    // nearbyint() in the default rounding mode takes halves to the even number: 1 of 8 is 12.5 and
    // gives 12, 3 of 8 is 37.5 and gives 38.
    return int(std::nearbyint(double(received) / double(total) * 100.0));
}

QString TKstlDLForm::progressText(qint64 received, qint64 total)
{
    // Whole kilobytes, rounded down: 1535 bytes show as 1KB.
    const QString kb = QString::number(received / 1024) + QStringLiteral("KB");
    if (total <= 0)
        return QStringLiteral("ファイル ダウンロード中 ") + kb;
    return QStringLiteral("ファイル ダウンロード中 %1% %2/%3KB")
        .arg(percent(received, total))
        .arg(kb)
        .arg(total / 1024);
}

void TKstlDLForm::setProgress(qint64 received, qint64 total)
{
    if (total > 0) {
        // Set again on each call, because a call without a length leaves the bar at the busy range
        // of 0 to 0.
        m_progressBar->setRange(0, 100);
        m_progressBar->setValue(qBound(0, percent(received, total), 100));
    } else {
        m_progressBar->setRange(0, 0); // busy: no length to measure against
    }
    m_statusLabel->setText(progressText(received, total));
}

void TKstlDLForm::setFinished()
{
    // Also ends the busy state, in which a value of 100 would not show.
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(100);
    m_statusLabel->setText(QStringLiteral("ダウンロード完了"));
}

void TKstlDLForm::clearStatus()
{
    m_statusLabel->clear();
}

void TKstlDLForm::AbortBitBtnClick()
{
    emit abortRequested();
}

// QDialog sends a press of Esc here; not calling the base keeps the window open.
void TKstlDLForm::reject()
{
    AbortBitBtnClick();
}

// The press has already gone through reject(), so one stroke of Esc may emit abortRequested()
// twice and receivers must bear repeats.
void TKstlDLForm::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        AbortBitBtnClick();
        event->accept();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void TKstlDLForm::closeEvent(QCloseEvent *event)
{
    // The check that made the window ends it; a close from the desktop only aborts.
    AbortBitBtnClick();
    event->ignore();
}
