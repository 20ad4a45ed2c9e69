#pragma once

#include <QWidget>

// The note list. One of the windows created at start-up; it lives until the program ends.
class TkstlNoteListForm : public QWidget {
    Q_OBJECT

public:
    explicit TkstlNoteListForm(QWidget *parent = nullptr);
};
