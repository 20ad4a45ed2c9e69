#pragma once

#include <QWidget>

// The tax-price calculator. One of the windows created at start-up; it lives until the program ends.
class TkstlTaxPriceForm : public QWidget {
    Q_OBJECT

public:
    explicit TkstlTaxPriceForm(QWidget *parent = nullptr);
};
