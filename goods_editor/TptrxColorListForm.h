#pragma once

#include <QDialog>

// The pattern and colour picker; its list comes with the goods list.
class TptrxColorListForm : public QDialog {
    Q_OBJECT

public:
    explicit TptrxColorListForm(QWidget *parent = nullptr);
};
