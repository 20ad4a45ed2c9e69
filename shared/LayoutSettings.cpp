/*
 * Saves window placements, split values and grid layouts to ini files and puts them back, steered
 * by one shared profile that names the files, sections and key suffix. A placement goes from the
 * window through EncodeFormPlacement into the file; on loading it comes back through
 * DecodeFormPlacement and, if the profile asks, NearestScreenArea and FitRectIntoArea. Stored
 * rectangles and the fitting arithmetic both use exclusive right and bottom edges. The profile is
 * looked up at each call, so a program must set its own before its first save or load.
 */
#include "shared/LayoutSettings.h"

#include "shared/AppDataFolder.h"
#include "shared/IniFile.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QWidget>
#include <QtEndian>
#include <limits>

namespace {

const QString kWindows = QStringLiteral("WINDOWS");
const QString kSplitSection = QStringLiteral("Windows");

// Built at first use, and handed out by reference so that SetLayoutProfile replaces the one object
// that every function here reads.
LayoutProfile &profile()
{
    static LayoutProfile current = KestrelLayoutProfile();
    return current;
}

QString splitKey(const QString &name)
{
    return name + profile().splitSuffix;
}

// Windows' rectangles end just outside the area they cover.
int rightOf(const QRect &r)
{
    // QRect::right() would give one less: for x 10 and width 100 it is 109, while this is 110.
    return r.x() + r.width();
}
int bottomOf(const QRect &r)
{
    return r.y() + r.height();
}

// Squared gap between two rectangles, 0 when they touch or overlap. On each axis at most one
// difference is positive: a ending at 1900 and b starting at 1920 in the same rows give 20, so
// 400. Squares order the same way as distances, so no root is needed.
qint64 distance(const QRect &a, const QRect &b)
{
    const qint64 dx = std::max({ 0, b.x() - rightOf(a), a.x() - rightOf(b) });
    const qint64 dy = std::max({ 0, b.y() - bottomOf(a), a.y() - bottomOf(b) });
    return dx * dx + dy * dy;
}

} // namespace

LayoutProfile KestrelLayoutProfile()
{
    LayoutProfile kestrel;
    // A function, not a fixed string: the folder is looked up at each use instead of when the
    // profile is built.
    kestrel.placementFile = [] { return KestrelDataFolder() + QStringLiteral("/Kestrel2.ini"); };
    kestrel.gridFile = kestrel.placementFile;
    kestrel.gridSection = QStringLiteral("DBGrid");
    kestrel.splitSuffix = QStringLiteral("_SplitH");
    return kestrel;
}

LayoutProfile PantrixLayoutProfile()
{
    LayoutProfile pantrix;
    pantrix.placementFile = [] { return KestrelDataFolder() + QStringLiteral("/Pantrix2.ini"); };
    // Beside the Kestrel folder, not in it; the same check for a usable data folder first.
    pantrix.gridFile = [] {
        KestrelDataFolder();
        return AppDataFolder() + QStringLiteral("/deVudu/Pantrix2.ini");
    };
    pantrix.gridSection = kWindows;
    pantrix.splitSuffix = QStringLiteral("_SplitWidth");
    pantrix.fitOntoScreen = false;
    return pantrix;
}

void SetLayoutProfile(LayoutProfile next)
{
    profile() = std::move(next);
}

// The reference is to the shared object, so a later SetLayoutProfile changes what it shows; copy
// it to put the profile back afterwards.
const LayoutProfile &CurrentLayoutProfile()
{
    return profile();
}

QString LayoutSettingsPath()
{
    return profile().placementFile();
}

QString EncodeFormPlacement(const FormPlacement &placement)
{
    const QRect &r = placement.normalRect;
    // A normal window at 10, 20 sized 300 × 200 gives 10, 20, 310, 220, 1, stored as
    // 0A0000001400000036010000DC00000001000000.
    const qint32 values[5] = { r.x(), r.y(), rightOf(r), bottomOf(r), placement.showCommand };
    QByteArray bytes(20, '\0');
    for (int i = 0; i < 5; ++i)
        qToLittleEndian<qint32>(values[i], bytes.data() + 4 * i);
    return QString::fromLatin1(bytes.toHex().toUpper());
}

std::optional<FormPlacement> DecodeFormPlacement(const QString &value)
{
    const QString text = value.trimmed();
    // 32 digits are the four edges; an empty value ends here too.
    if (text.size() < 32)
        return std::nullopt;
    // fromHex skips characters it does not know, which would shift every number after them, so
    // they are refused first.
    for (const QChar c : text)
        if (!c.isDigit() && !(c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')))
            return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    auto at = [&bytes](int i) { return qFromLittleEndian<qint32>(bytes.constData() + 4 * i); };
    FormPlacement placement;
    const qint32 left = at(0), top = at(1), right = at(2), bottom = at(3);
    placement.normalRect = QRect(left, top, right - left, bottom - top);
    placement.showCommand = bytes.size() >= 20 ? at(4) : 0;
    return placement;
}

QRect FitRectIntoArea(const QRect &rect, const QRect &area)
{
    QRect r = rect;
    // With an area from 0 to 1920, a rectangle at 1800 of width 300 moves to 1620. One of width
    // 2000 first goes to -80, and the left check then sets it to 0.
    if (rightOf(r) > rightOf(area))
        r.moveLeft(rightOf(area) - r.width());
    if (r.x() < area.x())
        r.moveLeft(area.x());
    if (bottomOf(r) > bottomOf(area))
        r.moveTop(bottomOf(area) - r.height());
    if (r.y() < area.y())
        r.moveTop(area.y());
    return r;
}

QRect NearestScreenArea(const QRect &rect)
{
    QRect best;
    // Below any real overlap, so the first screen is always taken; the result is a null rectangle
    // only when there are no screens. Distance counts only while nothing overlaps.
    qint64 bestOverlap = -1;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    const auto screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        const QRect area = screen->geometry();
        const QRect common = area.intersected(rect);
        const qint64 overlap = common.isEmpty() ? 0 : qint64(common.width()) * common.height();
        const qint64 d = distance(rect, area);
        if (overlap > bestOverlap || (overlap == 0 && bestOverlap == 0 && d < bestDistance)) {
            best = area;
            bestOverlap = overlap;
            bestDistance = d;
        }
    }
    return best;
}

QRect FitClientRectIntoArea(const QRect &client, const QMargins &frame, const QRect &available)
{
    QRect outer = client.marginsAdded(frame);
    // With a frame of 6, 36, 6, 6, a 1920 × 1040 client filling an area of that size has an outer
    // size of 1932 × 1082. That is cut to 1920 × 1040, leaving a client of 1908 × 998 at 6, 36.
    outer.setWidth(std::min(outer.width(), available.width()));
    outer.setHeight(std::min(outer.height(), available.height()));
    return FitRectIntoArea(outer, available).marginsRemoved(frame);
}

void FitWindowIntoScreen(QWidget &window, const QWidget *centreOver)
{
    // A title bar and border of the usual window managers, while the real frame is unknown.
    static const QMargins kUsualFrame(6, 36, 6, 6);
    QMargins frame(window.geometry().left() - window.frameGeometry().left(),
        window.geometry().top() - window.frameGeometry().top(),
        window.frameGeometry().right() - window.geometry().right(),
        window.frameGeometry().bottom() - window.geometry().bottom());
    if (frame.isNull())
        frame = kUsualFrame;
    QRect client = window.geometry();
    const bool overOwner = centreOver && centreOver->isVisible();
    if (overOwner)
        client.moveCenter(centreOver->geometry().center());
    // The owner's screen counts when centring, as the window itself may still be on another one.
    const QScreen *screen = overOwner ? centreOver->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect fitted = FitClientRectIntoArea(client, frame, screen->availableGeometry());
    // Compared with the window's present geometry, not `client`, so a window that was only centred
    // is moved too.
    if (fitted != window.geometry())
        window.setGeometry(fitted);
}

void SaveFormPlacement(const QWidget &window, const QString &name, int splitValue)
{
    FormPlacement placement;
    const bool restoredElsewhere = window.isMaximized() || window.isFullScreen() || window.isMinimized();
    // While maximised, geometry() is the enlarged rectangle; the one to return to is
    // normalGeometry(), used only if valid.
    placement.normalRect = restoredElsewhere && window.normalGeometry().isValid() ? window.normalGeometry()
                                                                                  : window.geometry();
    // Maximised is tested first, so a maximised window that is minimised comes back maximised.
    // Full screen is stored as normal.
    placement.showCommand = window.isMaximized() ? kShowMaximized
        : window.isMinimized()                   ? kShowMinimized
                                                 : kShowNormal;
    IniFile ini(LayoutSettingsPath());
    ini.writeString(kWindows, name, EncodeFormPlacement(placement));
    if (splitValue != -1)
        ini.writeInteger(kSplitSection, splitKey(name), splitValue);
    ini.save();
    // Runs after the file is written; when save() raises, it is not reached.
    if (profile().afterPlacementSave)
        profile().afterPlacementSave();
}

int LoadFormPlacement(QWidget &window, const QString &name, bool positionOnly)
{
    const IniFile ini(LayoutSettingsPath());
    if (const auto placement = DecodeFormPlacement(ini.readString(kWindows, name))) {
        QRect rect = placement->normalRect;
        if (profile().fitOntoScreen)
            if (const QRect area = NearestScreenArea(rect); area.isValid())
                rect = FitRectIntoArea(rect, area);
        if (positionOnly)
            window.move(rect.topLeft() - (window.geometry().topLeft() - window.pos()));
        else
            window.setGeometry(rect);
        // Set after the geometry, so that the stored rectangle is what the window returns to. A
        // window saved minimised opens normal.
        if (placement->showCommand == kShowMaximized)
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
    }
    return ini.readInteger(kSplitSection, splitKey(name), -1);
}

void SaveGridLayout(const QString &gridName, const QTableView &grid, int sortIndex, bool sortDesc)
{
    const QString section = profile().gridSection;
    IniFile ini(profile().gridFile());
    const QHeaderView *columns = grid.horizontalHeader();
    // Keys use the logical index, so a column keeps its width wherever the user drags it.
    for (int i = 0; i < columns->count(); ++i)
        ini.writeInteger(
            section, gridName + QStringLiteral("_ColumnWidth") + QString::number(i), columns->sectionSize(i));
    ini.writeInteger(section, gridName + QStringLiteral("_SortIndex"), sortIndex);
    ini.writeBool(section, gridName + QStringLiteral("_SortDesc"), sortDesc);
    ini.save();
}

void LoadGridLayout(const QString &gridName, QTableView &grid, int &sortIndex, bool &sortDesc)
{
    const QString section = profile().gridSection;
    const IniFile ini(profile().gridFile());
    QHeaderView *columns = grid.horizontalHeader();
    for (int i = 0; i < columns->count(); ++i) {
        const int width
            = ini.readInteger(section, gridName + QStringLiteral("_ColumnWidth") + QString::number(i), -1);
        // -1 stands for a missing key, while 0 is a width that can be stored.
        if (width >= 0)
            columns->resizeSection(i, width);
    }
    // Only reported: sorting the grid is left to the caller.
    sortIndex = ini.readInteger(section, gridName + QStringLiteral("_SortIndex"), 0);
    sortDesc = ini.readBool(section, gridName + QStringLiteral("_SortDesc"), false);
}
