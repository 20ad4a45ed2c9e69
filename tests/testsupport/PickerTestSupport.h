#pragma once

#include "shared/SqlHelpers.h"
#include "shared/TplDBGrid.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

// Runs the event loop for a while, so that it also waits (and the windows' idle work runs), which
// QTest::qWait does not do.
inline void RunEventLoop(int ms = 30)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Types text as key presses that carry it (QTest::keyClicks sends only Latin-1).
inline void TypeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

// One column of the grid as shown, without the CHAR padding.
inline QStringList GridColumn(const TplDBGrid *grid, int column)
{
    QStringList values;
    const QAbstractItemModel *model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row)
        values << TrimCharPadding(model->index(row, column).data().toString());
    return values;
}

inline QString GridTitle(const TplDBGrid *grid, int column)
{
    return grid->model()->headerData(column, Qt::Horizontal).toString();
}

inline void ClickTitle(TplDBGrid *grid, int column)
{
    QHeaderView *header = grid->horizontalHeader();
    const QPoint at(
        header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

inline void DoubleClickRow(TplDBGrid *grid, int row, int column = 0)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    // A widget's QTest double click is only the double-click event; a real one follows a click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell.center());
}
