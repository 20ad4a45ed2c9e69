#pragma once

#include <QWidget>

// The backup progress window. One of the windows created at start-up; it lives until the program ends.
class TBackupSplashForm : public QWidget {
    Q_OBJECT

public:
    explicit TBackupSplashForm(QWidget *parent = nullptr);
};
