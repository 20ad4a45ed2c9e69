#include "sales_desk/TkstlNoteListForm.h"

TkstlNoteListForm::TkstlNoteListForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TkstlNoteListForm"));
}
