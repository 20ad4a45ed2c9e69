/*
 * Swaps the program's message answerer for one that records each message and replies from a queue.
 */
#include "shared/ScriptedMessageAnswers.h"

// The installed callback holds `this`; m_previous is declared last, so the queue and the record
// exist before a message can arrive.
ScriptedMessageAnswers::ScriptedMessageAnswers()
    : m_previous(SetMessageAnswerer([this](const AppMessage &message) { return answer(message); }))
{
}

ScriptedMessageAnswers::~ScriptedMessageAnswers()
{
    SetMessageAnswerer(std::move(m_previous));
}

void ScriptedMessageAnswers::setNextAnswer(MsgButton answer)
{
    m_answers.push_back(answer);
}

QStringList ScriptedMessageAnswers::texts() const
{
    QStringList result;
    for (const AppMessage &message : m_shown)
        result << message.text;
    return result;
}

// With Yes and No queued, a third message gets its default button.
MsgButton ScriptedMessageAnswers::answer(const AppMessage &message)
{
    m_shown << message;
    if (!m_answers.empty()) {
        const MsgButton next = m_answers.front();
        m_answers.pop_front();
        return next;
    }
    return message.defaultButton == MsgButton::None ? MsgButton::OK : message.defaultButton;
}
