#pragma once

#include "sales_desk/NameListForm.h"

// The note list "Kestrel 備考欄リスト" on NOTE_TABLE. One of the windows created at start-up; it lives until
// the program ends.
class TkstlNoteListForm : public NameListForm {
    Q_OBJECT

public:
    explicit TkstlNoteListForm(QWidget *parent = nullptr);

    // The chosen text without trailing blanks; empty when the window closed without a choice.
    QString Note_Name;

protected:
    void setResult(const QString &text) override { Note_Name = text; }
};
