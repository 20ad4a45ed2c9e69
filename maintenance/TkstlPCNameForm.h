#pragma once

#include <QWidget>

// The rename of a goods-button page. One of the windows created at start-up; it lives until the program ends.
class TkstlPCNameForm : public QWidget {
    Q_OBJECT

public:
    explicit TkstlPCNameForm(QWidget *parent = nullptr);
};
