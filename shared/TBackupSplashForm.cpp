/*
 * Builds the small fixed-size window shown during a backup, a step text above a bar, and lets
 * setWorking switch the bar between its moving and its still form.
 */
#include "shared/TBackupSplashForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TBackupSplashForm::TBackupSplashForm(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TBackupSplashForm"));
    setWindowTitle(QStringLiteral("Kestrel"));
    setCursor(Qt::WaitCursor);
    auto *layout = new QVBoxLayout(this);
    m_step = new QLabel(QStringLiteral("バックアップ中..."));
    m_step->setObjectName(QStringLiteral("StepLabel"));
    m_step->setAlignment(Qt::AlignCenter);
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setTextVisible(false);
    layout->addWidget(m_step);
    layout->addWidget(m_bar);
    setFixedSize(360, 110);
    // Comes after m_bar is made, which it uses: the window starts with a full, still bar.
    setWorking(false);
}

void TBackupSplashForm::setWorking(bool working)
{
    m_working = working;
    // A busy bar while working; a full, still bar once paused.
    if (working) {
        // Qt shows a range of 0 to 0 as a busy bar; the range 0 to 1 below ends that.
        m_bar->setRange(0, 0);
    } else {
        m_bar->setRange(0, 1);
        m_bar->setValue(1);
    }
    m_bar->setProperty("state", working ? QStringLiteral("normal") : QStringLiteral("paused"));
}

void TBackupSplashForm::setStep(const QString &text)
{
    m_step->setText(text);
}

QString TBackupSplashForm::step() const
{
    return m_step->text();
}
