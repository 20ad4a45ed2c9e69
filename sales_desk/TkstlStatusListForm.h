#pragma once

#include <QWidget>

// The residence-status picker. One of the windows created at start-up; it lives until the program ends.
class TkstlStatusListForm : public QWidget {
    Q_OBJECT

public:
    explicit TkstlStatusListForm(QWidget *parent = nullptr);
};
