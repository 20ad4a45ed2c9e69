#pragma once

#include <QWidget>

// The carrier list. One of the windows created at start-up; it lives until the program ends.
class TkstlTransListForm : public QWidget {
    Q_OBJECT

public:
    explicit TkstlTransListForm(QWidget *parent = nullptr);
};
