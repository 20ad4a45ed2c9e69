#pragma once

#include <QDialog>

// The liquor item picker; its list comes with the goods list.
class TptrxlqCodeListForm : public QDialog {
    Q_OBJECT

public:
    explicit TptrxlqCodeListForm(QWidget *parent = nullptr);
};
