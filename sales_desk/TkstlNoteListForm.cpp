/*
 * Points the shared name list window at NOTE_TABLE by handing the base class one Setup; the
 * behaviour stays in NameListForm, and the chosen text comes back through setResult().
 */
#include "sales_desk/TkstlNoteListForm.h"

#include <QSize>

TkstlNoteListForm::TkstlNoteListForm(QWidget *parent)
    : NameListForm(
        Setup {
            .className = QStringLiteral("TkstlNoteListForm"),
            .caption = QStringLiteral("Kestrel 備考欄リスト"),
            .placementName = QStringLiteral("NoteListForm"),
            .table = QStringLiteral("NOTE_TABLE"),
            .title = QStringLiteral("備考欄追加テキスト"),
            .columnWidth = 0,
            .maxLength = 80,
            .size = QSize(560, 420),
        },
        parent)
{
}
