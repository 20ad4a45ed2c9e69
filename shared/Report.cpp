/*
 * Turns bands measured in millimetres into painted pages in two passes. First layOut() has
 * arrange() measure the bands, growing texts included, and deals them out to pages; then
 * paintPages() passes each placed band to paintBand(), which resolves the texts again, now with
 * page numbers. Both passes go through fontFor(), drawnText() and textFlags(), so a text is
 * measured under the same rules it is drawn by. The placed bands point into the report, which
 * therefore must not change between the passes.
 */
#include "shared/Report.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <numeric>

namespace {

constexpr qreal kMmPerInch = 25.4;
// Slack for comparing sums of floating-point lengths, so that a band or text that fits exactly is
// not turned away by rounding. It is applied to millimetres in the layout and to dots in
// drawnText().
constexpr qreal kTolerance = 0.001;

const QString kPage = QStringLiteral("PAGE#");
const QString kTotalPages = QStringLiteral("TOTALPAGES#");

// Growing texts come wrapped into lines of their own; every other text is one line.
int textFlags(const ReportText &text)
{
    return int(text.alignment) | (text.grows ? 0 : Qt::TextSingleLine);
}

} // namespace

ReportText &ReportBand::addText(
    const QRectF &rectMm, const QString &text, int pixelSize, Qt::Alignment alignment)
{
    ReportText item;
    item.rectMm = rectMm;
    item.text = text;
    item.pixelSize = pixelSize;
    item.alignment = alignment;
    if (!(alignment & Qt::AlignVertical_Mask))
        item.alignment |= Qt::AlignTop;
    texts.append(item);
    // The reference points into the list: the next addText() may move the items, so finish setting
    // bold, grows and the like before adding another text.
    return texts.last();
}

void ReportBand::addRule(qreal yMm, qreal x1Mm, qreal x2Mm, qreal widthMm)
{
    rules.append(ReportRule { QLineF(x1Mm, yMm, x2Mm, yMm), widthMm });
}

void ReportBand::addBottomRule(qreal x1Mm, qreal x2Mm, qreal widthMm)
{
    // Half the width above the bottom, so the stroke's lower edge meets the band's edge: a 0.2 mm
    // rule lies at -0.1.
    rules.append(ReportRule { QLineF(x1Mm, -widthMm / 2, x2Mm, -widthMm / 2), widthMm, true });
}

// What the layout needs to know of the device: its resolution and the height between the margins.
class Report::Context {
public:
    explicit Context(QPagedPaintDevice &device)
        : m_device(device)
        , m_dotsPerMmX(device.logicalDpiX() / kMmPerInch)
        , m_dotsPerMmY(device.logicalDpiY() / kMmPerInch)
    {
    }

    QPaintDevice &device() const { return m_device; }
    qreal toDotsX(qreal mm) const { return mm * m_dotsPerMmX; }
    qreal toDotsY(qreal mm) const { return mm * m_dotsPerMmY; }
    qreal toMmY(qreal dots) const { return dots / m_dotsPerMmY; }
    // The device's height leaves out the margins only once its page layout is set and full-page
    // mode is off, so both must be settled before a layout starts.
    qreal contentHeightMm() const { return toMmY(m_device.height()); }

private:
    QPagedPaintDevice &m_device;
    qreal m_dotsPerMmX;
    qreal m_dotsPerMmY;
};

Report::Report(const QPageSize &pageSize, const QMarginsF &marginsMm)
    : m_pageSize(pageSize)
    , m_margins(marginsMm)
{
}

// For 13 pixels this gives 19.5 * 25.4 / 96 + 0.2, about 5.36 mm.
qreal Report::lineHeightMm(int pixelSize)
{
    // The font's ascent and descent together are 1.448 of its size.
    return pixelSize * 1.5 * kMmPerInch / 96.0 + 0.2;
}

QPageLayout Report::pageLayout() const
{
    return QPageLayout(m_pageSize, m_orientation, m_margins, QPageLayout::Millimeter);
}

qreal Report::contentWidthMm() const
{
    // The page size is held upright and turned here for landscape, while the margins keep their
    // sides: A4 with 10 mm left and right gives 190 mm upright and 277 mm in landscape.
    QSizeF size = m_pageSize.size(QPageSize::Millimeter);
    if (m_orientation == QPageLayout::Landscape)
        size.transpose();
    return size.width() - m_margins.left() - m_margins.right();
}

void Report::addBand(const ReportBand &band, int row)
{
    m_body.append(Entry { { band }, row, false });
}

void Report::addKeptTogether(const QList<ReportBand> &bands, int row)
{
    m_body.append(Entry { bands, row, true });
}

QString Report::resolvedText(const QString &text, int row, int page, int totalPages) const
{
    // A name is one or more characters without brackets, so "[]" stays as it is. Matching runs
    // over the original text only: brackets inside a value that was put in are not resolved again.
    static const QRegularExpression name(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    QString out;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &match : name.globalMatch(text)) {
        out += text.mid(from, match.capturedStart() - from);
        const QString key = match.captured(1);
        // Measuring passes page 0, since the number of pages is not known before the layout is
        // done; a growing text is then measured with the name itself in it. With page 2 of 5,
        // "[PAGE#]/[TOTALPAGES#]" becomes "2/5".
        if (key == kPage && page > 0)
            out += QString::number(page);
        else if (key == kTotalPages && page > 0)
            out += QString::number(totalPages);
        else if (key == kPage || key == kTotalPages)
            out += match.captured(0);
        else
            out += m_values ? m_values(key, row) : QStringLiteral(" ");
        from = match.capturedEnd();
    }
    return out + text.mid(from);
}

QFont Report::fontFor(const ReportText &text)
{
    QFont font(defaultFontFamily());
    // Pixels of 1/96 inch are three quarters of a point, whatever the device's resolution.
    font.setPointSizeF(text.pixelSize * 0.75);
    font.setBold(text.bold);
    font.setItalic(text.italic);
    font.setUnderline(text.underline);
    // Shaped Latin runs get digit glyphs that Qt's PDF writer cannot map back to text, so a copied or
    // searched PDF would lose its numbers; the plain glyphs draw the same.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

qreal Report::textWidthMm(const QString &text, int pixelSize, bool bold)
{
    // Measured at a printer's resolution, where hinting does not round the advances.
    static const QImage device = [] {
        // Built once and shared by later calls. 1200 dots per inch come to 47244 dots per metre,
        // which the image reports as 1200 again.
        QImage image(1, 1, QImage::Format_Mono);
        const int dotsPerMetre = qRound(1200 / kMmPerInch * 1000);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    ReportText item;
    item.pixelSize = pixelSize;
    item.bold = bold;
    const QFontMetricsF metrics(fontFor(item), &device);
    qreal widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = qMax(widest, metrics.horizontalAdvance(line));
    // Dots back to millimetres: 600 dots at 1200 per inch are 12.7 mm.
    return widest / device.logicalDpiX() * kMmPerInch;
}

QString Report::drawnText(const ReportText &text, const QString &resolved, const QFont &font,
    const QPaintDevice &device, qreal width, bool *elided)
{
    if (elided)
        *elided = false;
    const QFontMetricsF metrics(font, &device);
    if (!text.grows) {
        if (metrics.horizontalAdvance(resolved) <= width + kTolerance)
            return resolved;
        if (elided)
            *elided = true;
        return metrics.elidedText(resolved, Qt::ElideRight, width);
    }
    // Word boundaries first; a word wider than the line is broken where it must be.
    QStringList lines;
    // Each paragraph is laid out by itself, so line breaks in the text are kept as well as those
    // the wrapping adds.
    for (const QString &paragraph : resolved.split(u'\n')) {
        QTextLayout layout(paragraph, font, &device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how much text the line takes, so its start and length may be read
            // only after this call.
            line.setLineWidth(width);
            // Drops the space at which the line was broken, which would otherwise shift centred or
            // right-aligned lines.
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            any = true;
        }
        layout.endLayout();
        // A paragraph that yields no line still adds an empty one, so blank lines keep their
        // height.
        if (!any)
            lines << QString();
    }
    return lines.join(u'\n');
}

// Measures one band without placing it. A text from 0 to 5 mm that grows to 12 mm records a growth
// with bottom 5 and shift 7: a text at 6 moves to 13, one at 3 stays, and a band of 20 mm becomes
// 27.
Report::Arranged Report::arrange(const ReportBand &band, int row, const Context &context) const
{
    struct Growth {
        qreal bottom; // where the text ended before it grew
        qreal shiftAfter; // how far what lies below it moves
    };
    QList<Growth> growths;
    // Takes the largest shift, not the sum: a growth already includes the shift of its own text,
    // and texts side by side that grow by 7 and 3 mm move what is below them by 7.
    const auto shiftAt = [&growths](qreal y) {
        qreal shift = 0;
        for (const Growth &growth : growths) {
            if (growth.bottom <= y + kTolerance)
                shift = qMax(shift, growth.shiftAfter);
        }
        return shift;
    };

    QList<qsizetype> order(band.texts.size());
    std::iota(order.begin(), order.end(), 0);
    // Works from top to bottom, so the growth of a text is known before those below it ask for
    // their shift. Only indices are sorted; the results are stored in the band's own order, which
    // paintBand() relies on.
    std::stable_sort(order.begin(), order.end(), [&band](qsizetype a, qsizetype b) {
        return band.texts.at(a).rectMm.top() < band.texts.at(b).rectMm.top();
    });

    Arranged arranged;
    arranged.textTops.resize(band.texts.size());
    arranged.textHeights.resize(band.texts.size());
    qreal bottom = 0;
    for (const qsizetype i : order) {
        const ReportText &text = band.texts.at(i);
        const qreal top = text.rectMm.top() + shiftAt(text.rectMm.top());
        qreal height = text.rectMm.height();
        if (text.grows) {
            const QFont font = fontFor(text);
            const QFontMetricsF metrics(font, &context.device());
            const qreal width = context.toDotsX(text.rectMm.width());
            // The text comes already wrapped, so the bounds need only a height that never limits
            // them.
            const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e9), textFlags(text),
                drawnText(text, resolvedText(text.text, row, 0, 0), font, context.device(), width));
            height = qMax(height, context.toMmY(bounds.height()));
            growths.append(Growth { text.rectMm.bottom(), top + height - text.rectMm.bottom() });
        }
        arranged.textTops[i] = top;
        arranged.textHeights[i] = height;
        bottom = qMax(bottom, top + height);
    }
    // Rules wait until all growths are recorded. Those counted from the bottom need no shift, as
    // paintBand() starts them from the grown height.
    for (const ReportRule &rule : band.rules)
        arranged.ruleShifts.append(rule.fromBottom ? 0 : shiftAt(qMin(rule.lineMm.y1(), rule.lineMm.y2())));
    // A band whose height was left at 0 still becomes as tall as its lowest text reaches.
    arranged.heightMm = qMax(bottom, band.heightMm + shiftAt(band.heightMm));
    return arranged;
}

QList<Report::Page> Report::layOut(const Context &context) const
{
    const qreal contentHeight = context.contentHeightMm();
    // The footer is measured first because its height is kept free on each page: with 277 mm
    // between the margins and a footer of 10 mm, the body ends at 267.
    const Arranged footer = m_pageFooter ? arrange(*m_pageFooter, -1, context) : Arranged {};
    const qreal limit = contentHeight - footer.heightMm;

    QList<Page> pages;
    Page page;
    qreal y = 0;
    qreal bodyTop = 0;
    const auto place = [&](const ReportBand &band, int row, const Arranged &arranged) {
        page.append(Placed { &band, row, y, arranged });
        y += arranged.heightMm;
    };
    const auto placeFixed = [&](const std::optional<ReportBand> &band) {
        if (band)
            place(*band, -1, arrange(*band, -1, context));
    };
    const auto openPage = [&](bool first) {
        page.clear();
        y = 0;
        if (first)
            placeFixed(m_reportHeader);
        placeFixed(m_pageHeader);
        placeFixed(m_columnHeader);
        // Marks where the headers end, so makeRoom() can tell whether the body is still empty.
        bodyTop = y;
    };
    const auto closePage = [&] {
        if (m_pageFooter)
            page.append(Placed { &*m_pageFooter, -1, limit, footer });
        pages.append(page);
    };
    // A page with nothing in its body takes what comes, even when it is too tall.
    const auto makeRoom = [&](qreal height) {
        // With the limit at 267, a band of 10 mm at 260 starts a new page. Without the second
        // condition, a band taller than the page would leave a page of mere headers before it.
        if (y + height > limit + kTolerance && y > bodyTop + kTolerance) {
            closePage();
            openPage(false);
        }
    };
    // The bands are the report's own: the pages point at them.
    const auto placeEntry = [&](const QList<const ReportBand *> &bands, int row, bool keptTogether) {
        QList<Arranged> arranged;
        qreal total = 0;
        // All bands are measured before any is placed, because a group needs its total height to
        // decide on a page break.
        for (const ReportBand *band : bands) {
            arranged.append(arrange(*band, row, context));
            total += arranged.last().heightMm;
        }
        if (keptTogether)
            makeRoom(total);
        for (qsizetype i = 0; i < bands.size(); ++i) {
            if (!keptTogether)
                makeRoom(arranged.at(i).heightMm);
            place(*bands.at(i), row, arranged.at(i));
        }
    };

    openPage(true);
    if (m_rowBand) {
        for (int row = 0; row < m_rowCount; ++row)
            placeEntry({ &*m_rowBand }, row, false);
    }
    for (const Entry &entry : m_body) {
        QList<const ReportBand *> bands;
        // Taken by reference: a pointer to a copy would dangle once the loop moves on, and the
        // pages keep these pointers until painting.
        for (const ReportBand &band : entry.bands)
            bands.append(&band);
        placeEntry(bands, entry.row, entry.keptTogether);
    }
    // The report footer is placed like a body band and may therefore open a new page.
    if (m_reportFooter)
        placeEntry({ &*m_reportFooter }, -1, true);
    // Closes the last page, so even a report without rows yields one page.
    closePage();
    return pages;
}

void Report::paintBand(QPainter &painter, const Context &context, const Placed &placed, int page, int total,
    QList<DrawnText> *drawn) const
{
    const ReportBand &band = *placed.band;
    const Arranged &arranged = placed.arranged;
    const qreal top = placed.yMm;
    for (qsizetype i = 0; i < band.rules.size(); ++i) {
        const ReportRule &rule = band.rules.at(i);
        QPen pen(Qt::black);
        pen.setWidthF(context.toDotsY(rule.widthMm));
        painter.setPen(pen);
        // In a band at 20 mm that grew to 12, a bottom rule at -0.1 is drawn at 31.9.
        const qreal base = (rule.fromBottom ? top + arranged.heightMm : top) + arranged.ruleShifts.at(i);
        painter.drawLine(QLineF(context.toDotsX(rule.lineMm.x1()), context.toDotsY(base + rule.lineMm.y1()),
            context.toDotsX(rule.lineMm.x2()), context.toDotsY(base + rule.lineMm.y2())));
    }
    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < band.texts.size(); ++i) {
        const ReportText &text = band.texts.at(i);
        const QRectF rect(context.toDotsX(text.rectMm.left()), context.toDotsY(top + arranged.textTops.at(i)),
            context.toDotsX(text.rectMm.width()), context.toDotsY(arranged.textHeights.at(i)));
        const QFont font = fontFor(text);
        painter.setFont(font);
        bool elided = false;
        // Wraps or elides afresh, since the page numbers are filled in only now; the rectangle
        // keeps the height found by arrange().
        const QString shown = drawnText(text, resolvedText(text.text, placed.row, page, total), font,
            context.device(), rect.width(), &elided);
        painter.drawText(rect, textFlags(text), shown);
        if (drawn)
            drawn->append(DrawnText { page, rect, shown, font, elided });
    }
}

bool Report::paint(QPagedPaintDevice &device) const
{
    return paintPages(device, nullptr);
}

QList<Report::DrawnText> Report::paintAndList(QPagedPaintDevice &device) const
{
    QList<DrawnText> drawn;
    // The success flag is dropped: if painting fails, the list holds just the texts drawn until
    // then.
    paintPages(device, &drawn);
    return drawn;
}

bool Report::paintPages(QPagedPaintDevice &device, QList<DrawnText> *drawn) const
{
    // Must come before the painter begins and before the layout, which reads the height that the
    // margins leave.
    device.setPageLayout(pageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const Context context(device);
    const QList<Page> pages = layOut(context);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // begin() has already opened the first page, so a new one is asked for only between pages;
        // asking after the last would add a blank sheet.
        if (i > 0 && !device.newPage())
            return false;
        for (const Placed &placed : pages.at(i))
            paintBand(painter, context, placed, int(i) + 1, int(pages.size()), drawn);
    }
    return painter.end();
}

int Report::pageCount(QPagedPaintDevice &device) const
{
    // Counting changes the device too: it keeps the report's page layout afterwards.
    device.setPageLayout(pageLayout());
    return int(layOut(Context(device)).size());
}

bool Report::writePdf(const QString &path, const QString &title, const QString &creator) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(title);
    printer.setCreator(creator);
    return print(printer);
}

bool Report::print(QPrinter &printer) const
{
    // Puts the origin at the corner of the margins, from which all band positions are counted.
    printer.setFullPage(false);
    if (!paint(printer))
        return false;
    // The painter can end well although the print job failed, so the printer's own state is asked
    // as well.
    return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}
