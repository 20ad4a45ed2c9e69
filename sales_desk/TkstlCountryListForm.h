#pragma once

#include <QWidget>

// The country picker. One of the windows created at start-up; it lives until the program ends.
class TkstlCountryListForm : public QWidget {
    Q_OBJECT

public:
    explicit TkstlCountryListForm(QWidget *parent = nullptr);
};
