#pragma once

#include <QDialog>

// The category picker; its list comes with the goods list.
class TptrxCatListForm : public QDialog {
    Q_OBJECT

public:
    explicit TptrxCatListForm(QWidget *parent = nullptr);
};
