#pragma once

#include <QWidget>

// The camera window. One of the windows created at start-up; it lives until the program ends.
class TkstlOCRForm : public QWidget {
    Q_OBJECT

public:
    explicit TkstlOCRForm(QWidget *parent = nullptr);
};
