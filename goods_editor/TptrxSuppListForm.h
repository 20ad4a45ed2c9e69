#pragma once

#include <QDialog>

// The supplier picker; its list comes with the goods list.
class TptrxSuppListForm : public QDialog {
    Q_OBJECT

public:
    explicit TptrxSuppListForm(QWidget *parent = nullptr);
};
