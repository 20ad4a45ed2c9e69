#pragma once

#include <QWidget>

// The goods button's caption and types. One of the windows created at start-up; it lives until the program
// ends.
class TkstlSetButtonForm : public QWidget {
    Q_OBJECT

public:
    explicit TkstlSetButtonForm(QWidget *parent = nullptr);
};
