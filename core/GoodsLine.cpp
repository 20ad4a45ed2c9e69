/*
 * Turns the state of a goods line into the fixed text its label shows.
 */
#include "core/GoodsLine.h"

QString GoodsLine::stateText(State state)
{
    switch (state) {
    case State::Set:
        return QStringLiteral("Set");
    case State::Change:
        return QStringLiteral("Change");
    case State::Input:
        break;
    }
    return QStringLiteral("Input");
}
