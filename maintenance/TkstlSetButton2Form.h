#pragma once

#include <QWidget>

// The goods row for a goods button. One of the windows created at start-up; it lives until the program ends.
class TkstlSetButton2Form : public QWidget {
    Q_OBJECT

public:
    explicit TkstlSetButton2Form(QWidget *parent = nullptr);
};
