#pragma once

#include <QDialog>
#include <QString>

class QBoxLayout;
class QPushButton;
class TplDBGrid;

// What the code pickers and the shop's own lists share as windows: made once at start-up and
// modal, the placement kept in the layout file under their name, Esc closing only where the window
// says (never through the dialog's own Esc), the grid "DBGrid1" and the default button "選択".
class ListWindow : public QDialog {
    Q_OBJECT

public:
    ~ListWindow() override;

protected:
    ListWindow(
        const QString &className, const QString &caption, const QString &placementName, QWidget *parent);

    // Restores the saved placement; called once the window has its own size.
    void loadPlacement();
    // The grid: horizontal bar hidden, one item at a time, not editable.
    TplDBGrid *makeGrid();
    // A row at the end of `layout` with the default button "選択" at its right.
    QPushButton *addChooseButton(QBoxLayout *layout);

    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_placementName;
    bool m_shown = false;
};
