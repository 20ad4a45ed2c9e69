#pragma once

#include <QByteArray>
#include <QMargins>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class QTableView;
class QWidget;

// Where and how a program keeps its layouts. Kestrel's: "Kestrel2.ini" in the Kestrel data folder,
// placements under [WINDOWS], split values as name + "_SplitH" under [Windows], grids under [DBGrid]
// of the same file, placements moved onto a screen. Every save re-reads its file and changes only its
// own keys. Read and write errors raise AppError to the caller.
struct LayoutProfile {
    std::function<QString()> placementFile;
    std::function<QString()> gridFile;
    QString gridSection;
    QString splitSuffix;
    bool fitOntoScreen = true; // false: a window comes back exactly where it was stored
    std::function<void()> afterPlacementSave; // also run by every SaveFormPlacement
};
LayoutProfile KestrelLayoutProfile();
// Pantrix's: "Pantrix2.ini" in the Kestrel data folder for placements ("_SplitWidth"), a second
// "Pantrix2.ini" directly in "<AppDataFolder>/deVudu" for grids under [WINDOWS], nothing moved.
LayoutProfile PantrixLayoutProfile();
// The profile the layout functions below use: Kestrel's unless the program sets its own.
void SetLayoutProfile(LayoutProfile profile);
const LayoutProfile &CurrentLayoutProfile();

// The placement file of the current profile.
QString LayoutSettingsPath();

// Window placement as stored: the window's normal (restored) rectangle as left, top, right,
// bottom (right and bottom just outside it) and the show command (3 when maximised).
struct FormPlacement {
    QRect normalRect;
    int showCommand = 1;
};
inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowMaximized = 3;

// 40 upper-case hexadecimal digits: five 32-bit signed integers, least significant byte first.
QString EncodeFormPlacement(const FormPlacement &placement);
// A value of only the rectangle has show command 0; shorter or not hexadecimal: none.
std::optional<FormPlacement> DecodeFormPlacement(const QString &value);
// Moves the rectangle into the area without changing its size: right edge, then left, bottom,
// then top, so one larger than the area ends at its left and top edges.
QRect FitRectIntoArea(const QRect &rect, const QRect &area);
// The full area of the screen nearest to the rectangle (most overlap, else least distance).
QRect NearestScreenArea(const QRect &rect);

// The client rectangle of a window whose frame has these margins, shrunk so that window and frame
// fit the available area and then moved inside it; a window that fits keeps its size.
QRect FitClientRectIntoArea(const QRect &client, const QMargins &frame, const QRect &available);
// Fits the window onto the available area of its screen (the taskbar left free), centred over
// `centreOver` when one is given and on screen. Before the window was first shown its frame is not
// known: room for a usual title bar and border is kept.
void FitWindowIntoScreen(QWidget &window, const QWidget *centreOver = nullptr);

// Saves the window's normal rectangle (its client area) and show command under its name, and the
// split value under name + the split suffix unless it is -1; then the profile's after-save work.
void SaveFormPlacement(const QWidget &window, const QString &name, int splitValue);
// Restores a saved placement, moved onto the nearest screen when the profile asks so (only the
// position when positionOnly),
// maximised when it was saved so; a window without a saved placement keeps its own. Returns the
// split value, -1 when none is saved.
int LoadFormPlacement(QWidget &window, const QString &name, bool positionOnly);

// Column widths (name + "_ColumnWidth" + index), the sort column and its direction of a grid.
void SaveGridLayout(const QString &gridName, const QTableView &grid, int sortIndex, bool sortDesc);
// Sets each column's saved width (a column without one keeps its width); returns the sort column
// (0 when none is saved) and direction (ascending when none).
void LoadGridLayout(const QString &gridName, QTableView &grid, int &sortIndex, bool &sortDesc);
