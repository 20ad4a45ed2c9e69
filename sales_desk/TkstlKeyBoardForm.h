#pragma once

#include <QWidget>

// The on-screen keyboard. One of the windows created at start-up; it lives until the program ends.
class TkstlKeyBoardForm : public QWidget {
    Q_OBJECT

public:
    explicit TkstlKeyBoardForm(QWidget *parent = nullptr);
};
