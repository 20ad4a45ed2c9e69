#pragma once

class QWidget;

// The control `steps` tab stops on from `from` in its window's tab order, as Tab would reach it:
// enabled, shown, taking the focus by Tab, a radio group counted once (at its checked button), the
// inner part of a control (one with a focus proxy) not counted. `from` itself when there is none.
QWidget *TabStopAfter(QWidget *from, int steps);
