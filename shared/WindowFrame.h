#pragma once

#include <QObject>

class QWidget;

// A dialog's frame as the window manager shows it: a title and a close button, no minimise or
// maximise, so that a modal window can never be put out of the clerk's sight. `stayOnTop` for the
// few that float above the program.
void UseDialogFrame(QWidget &window, bool stayOnTop = false);

// Keeps every top-level window of the program inside the screen: at its first show a window
// that was not placed by its own code (or a stored placement) is centred on its owner (its
// parent's window, else the active window); then, at every show, it is fitted into the available
// area of its screen. While a modal window is open no window stays minimised, and a dialog that
// the window manager maximises anyway goes back to its size. Installed once on the application.
class WindowPlacementGuard : public QObject {
    Q_OBJECT

public:
    explicit WindowPlacementGuard(QObject *parent = nullptr);

    // Installs one guard on the application (again: nothing).
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
