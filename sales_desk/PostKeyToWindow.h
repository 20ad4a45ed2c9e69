#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// Delivers one key press and its release, with the key's text and modifiers, to a control of this
// program, as if typed there: an event the control ignores goes on to its parents (Enter to a
// dialog's default button). Nothing is synthesised outside the program and no keyboard state is
// changed. A control that no longer exists gets nothing; returns whether the press was delivered.
bool PostKeyToWindow(
    const QPointer<QWidget> &target, Qt::Key key, const QString &text, Qt::KeyboardModifiers modifiers);
