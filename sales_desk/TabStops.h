#pragma once

#include <QList>

class QWidget;

// The control `steps` tab stops on from `from` in its window's tab order, as Tab would reach it:
// enabled, shown, taking the focus by Tab, a radio group counted once (at its checked button), the
// inner part of a control (one with a focus proxy) not counted. `from` itself when there is none.
QWidget *TabStopAfter(QWidget *from, int steps);

// The control `steps` stops on from `from` in `order` (a page's entry fields in the order Enter
// walks them), wrapping from its end to its start, counting only what Tab could reach. `from`
// itself when there is none or `from` is not in `order`.
QWidget *StopAfterIn(const QList<QWidget *> &order, QWidget *from, int steps);
// Threads `order` into its window's focus chain, so that Tab walks the fields in the same order.
void SetTabOrder(const QList<QWidget *> &order);
