#pragma once

#include "shared/AppMessageDlg.h"

#include <QList>
#include <QStringList>
#include <deque>

// For tests: while it lives, messages are not shown but recorded, and answered with the answers
// set beforehand in order; a message without a set answer gets its default button (OK when the
// message has no default). It puts the previous answerer back when it ends.
class ScriptedMessageAnswers {
public:
    ScriptedMessageAnswers();
    ~ScriptedMessageAnswers();
    ScriptedMessageAnswers(const ScriptedMessageAnswers &) = delete;
    ScriptedMessageAnswers &operator=(const ScriptedMessageAnswers &) = delete;

    void setNextAnswer(MsgButton answer);
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }

    const QList<AppMessage> &shown() const { return m_shown; }
    QStringList texts() const;
    void clear() { m_shown.clear(); }

private:
    MsgButton answer(const AppMessage &message);

    std::deque<MsgButton> m_answers;
    QList<AppMessage> m_shown;
    MessageAnswerer m_previous;
};
