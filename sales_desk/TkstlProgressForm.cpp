/*
 * Shows a small fixed-size progress window over the middle of its owner and moves its bar one step
 * per stepIt call, up to the maximum set on the public ProgressBar1.
 */
#include "sales_desk/TkstlProgressForm.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

// With CustomizeWindowHint only the title is asked for, so the title bar offers no close button.
// Window modality blocks input to the owner while this is visible.
TkstlProgressForm::TkstlProgressForm(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("kstlProgressForm"));
    setWindowTitle(QStringLiteral("Kestrel"));
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    Label1 = new QLabel(QStringLiteral("読み込み中..."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(Label1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMinimumWidth(260);
    layout->addWidget(ProgressBar1);
    // Must come last, since the size hint counts the label and the bar added above.
    setFixedSize(sizeHint());
}

void TkstlProgressForm::stepIt()
{
    // QProgressBar ignores a value beyond its range, so surplus steps are held at the maximum:
    // with 100 as the maximum, a step from 100 stays at 100.
    ProgressBar1->setValue(qMin(ProgressBar1->value() + 1, ProgressBar1->maximum()));
    repaint();
}

void TkstlProgressForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QWidget *owner = parentWidget()) {
        // The owner may be a widget inside a window, so its top-level window is used. This is
        // worked out at each showing because that window may have moved.
        const QRect frame = owner->window()->frameGeometry();
        move(frame.center() - rect().center());
    }
}
