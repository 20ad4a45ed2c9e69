#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The small "読み込み中..." window that a recall shows over its owner while it fills the lines.
class TkstlProgressForm : public QWidget {
    Q_OBJECT

public:
    explicit TkstlProgressForm(QWidget *owner);

    QProgressBar *ProgressBar1 = nullptr;
    QLabel *Label1 = nullptr;

    // One step on, painted at once (the recall keeps the event loop busy).
    void stepIt();

protected:
    void showEvent(QShowEvent *event) override;
};
