#pragma once

#include <QWidget>

// The departure-port picker. One of the windows created at start-up; it lives until the program ends.
class TkstlPortListForm : public QWidget {
    Q_OBJECT

public:
    explicit TkstlPortListForm(QWidget *parent = nullptr);
};
