#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Calls back whenever a widget gains or loses the focus; lives as long as the widget.
class FocusWatch : public QObject {
    Q_OBJECT

public:
    static void watch(QWidget *widget, std::function<void(bool focused)> changed);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusWatch(QWidget *widget, std::function<void(bool focused)> changed);

    std::function<void(bool)> m_changed;
};
