#pragma once

#include <QString>
#include <QStringList>

class QBoxLayout;
class QButtonGroup;
class QLineEdit;
class QWidget;

// Keeps the two caption lines of a goods button to 18 characters together, so the caption with its
// line break fits the 20 that are stored and what the fields show is what is kept: a line takes only
// the room the other leaves, and typing in one never shortens the other.
void BindCaptionLineFields(QLineEdit *line1, QLineEdit *line2);
// Sets both fields, shortened to fit as above (line 1 first).
void SetCaptionLineFields(QLineEdit *line1, QLineEdit *line2, const QString &text1, const QString &text2);
// A group box named `name` with one radio button per item (named name + "Item" + index, the index
// being the button's id), added to `into`.
QButtonGroup *AddRadioGroup(
    QWidget *parent, const char *name, const QString &title, const QStringList &items, QBoxLayout *into);
