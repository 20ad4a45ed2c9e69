#pragma once

#include <QWidget>

// The liquor item-code picker. One of the windows created at start-up; it lives until the program ends.
class TkstllqCodeListForm : public QWidget {
    Q_OBJECT

public:
    explicit TkstllqCodeListForm(QWidget *parent = nullptr);
};
