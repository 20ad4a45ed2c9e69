#pragma once

#include <QWidget>

// The ship picker. One of the windows created at start-up; it lives until the program ends.
class TkstlShipListForm : public QWidget {
    Q_OBJECT

public:
    explicit TkstlShipListForm(QWidget *parent = nullptr);
};
