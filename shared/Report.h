#pragma once

#include <QFont>
#include <QLineF>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

// A text of a band. "[name]" in the text is replaced by the report's value for that name and row;
// "[PAGE#]" and "[TOTALPAGES#]" by the page number and the number of pages.
struct ReportText {
    QRectF rectMm; // within the band; the height is the least height
    QString text;
    int pixelSize = 13; // pixels of 1/96 inch
    bool bold = false;
    bool italic = false;
    bool underline = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    // Wraps within its width (at word boundaries where it can, anywhere where it must) and grows to
    // its full height, and the band with it; what lies below it in the band moves down as far.
    // Otherwise one line, elided with "…" when it is wider than its rectangle: never cut silently.
    bool grows = false;
};

struct ReportRule {
    QLineF lineMm; // within the band
    qreal widthMm = 0.2;
    bool fromBottom = false; // the line's heights count up from the band's bottom, as it grew
};

// A horizontal strip of a page: never split over two pages.
struct ReportBand {
    qreal heightMm = 0;
    QList<ReportText> texts;
    QList<ReportRule> rules;

    ReportText &addText(const QRectF &rectMm, const QString &text, int pixelSize = 13,
        Qt::Alignment alignment = Qt::AlignLeft);
    // A rule across the band at height yMm, from x1Mm to x2Mm.
    void addRule(qreal yMm, qreal x1Mm, qreal x2Mm, qreal widthMm = 0.2);
    // A rule across the band at its bottom, however far the band grew.
    void addBottomRule(qreal x1Mm, qreal x2Mm, qreal widthMm = 0.2);
};

// A paged report: bands laid out on pages of one size in millimetres, then painted on any paged
// device (a printer, a PDF) or shown in a preview. The report header opens the first page, the page
// header and column header open every page, the page footer closes every page at its bottom, the
// report footer follows the last row. Page numbers are known because all pages are laid out before
// the first is painted.
class Report {
public:
    // The value of a "[name]" for a row (-1 outside the rows).
    using Values = std::function<QString(const QString &name, int row)>;

    Report(const QPageSize &pageSize, const QMarginsF &marginsMm);

    static QString defaultFontFamily() { return QStringLiteral("Noto Sans CJK JP"); }
    // The height of one line of the report's font at a size in pixels of 1/96 inch, with a little room.
    static qreal lineHeightMm(int pixelSize);

    void setOrientation(QPageLayout::Orientation orientation) { m_orientation = orientation; }
    QPageLayout pageLayout() const;
    // The width between the left and right margins.
    qreal contentWidthMm() const;

    void setReportHeader(const ReportBand &band) { m_reportHeader = band; }
    void setPageHeader(const ReportBand &band) { m_pageHeader = band; }
    void setColumnHeader(const ReportBand &band) { m_columnHeader = band; }
    void setPageFooter(const ReportBand &band) { m_pageFooter = band; }
    void setReportFooter(const ReportBand &band) { m_reportFooter = band; }
    void setValues(Values values) { m_values = std::move(values); }

    // The body: the data band once for each of the rows 0 .. count-1, then the bands added.
    void setRowBand(const ReportBand &band) { m_rowBand = band; }
    void setRowCount(int count) { m_rowCount = count; }
    int rowCount() const { return m_rowCount; }
    // One band in the body, its values asked for `row`.
    void addBand(const ReportBand &band, int row = -1);
    // Bands kept on one page: when they do not fit on what is left of a page they start the next.
    void addKeptTogether(const QList<ReportBand> &bands, int row = -1);

    // The text of a report text for a row and page; page numbers 0 leave their names as they are.
    QString resolvedText(const QString &text, int row, int page, int totalPages) const;

    // Lays the report out for the device and paints every page on it; the device's page layout is
    // set to the report's. False when the device cannot be painted on.
    bool paint(QPagedPaintDevice &device) const;
    // The number of pages the report takes on the device (laid out, nothing painted).
    int pageCount(QPagedPaintDevice &device) const;

    // A text as it was painted: where (in device dots, from the page's top left margin corner), the
    // text as drawn (wrapped lines joined by "\n", or elided) and the font.
    struct DrawnText {
        int page = 0; // from 1
        QRectF rect;
        QString text;
        QFont font;
        bool elided = false;
    };
    // Paints the report on the device, as paint() does, and lists every text drawn.
    QList<DrawnText> paintAndList(QPagedPaintDevice &device) const;

    // The width of a text in the report's font at a size, in millimetres.
    static qreal textWidthMm(const QString &text, int pixelSize, bool bold = false);

    // Writes the report as a PDF through QPrinter with a title and creator; false when the file
    // cannot be written.
    bool writePdf(const QString &path, const QString &title, const QString &creator) const;
    // Prints on the printer as it is set (its page layout set to the report's); false when the
    // printer refuses the job.
    bool print(QPrinter &printer) const;

private:
    struct Entry {
        QList<ReportBand> bands;
        int row = -1;
        bool keptTogether = false;
    };
    // Where a band's texts and rules come to lie once its growing texts have grown.
    struct Arranged {
        QList<qreal> textTops;
        QList<qreal> textHeights;
        QList<qreal> ruleShifts;
        qreal heightMm = 0;
    };
    struct Placed {
        const ReportBand *band;
        int row;
        qreal yMm;
        Arranged arranged;
    };
    using Page = QList<Placed>;
    class Context;

    QList<Page> layOut(const Context &context) const;
    Arranged arrange(const ReportBand &band, int row, const Context &context) const;
    void paintBand(QPainter &painter, const Context &context, const Placed &placed, int page, int total,
        QList<DrawnText> *drawn) const;
    bool paintPages(QPagedPaintDevice &device, QList<DrawnText> *drawn) const;
    static QFont fontFor(const ReportText &text);
    // The text as it is drawn in a rectangle `width` dots wide: wrapped lines joined by "\n" for a
    // growing text, elided for any other; `elided` tells which happened.
    static QString drawnText(const ReportText &text, const QString &resolved, const QFont &font,
        const QPaintDevice &device, qreal width, bool *elided = nullptr);

    QPageSize m_pageSize;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QMarginsF m_margins;
    std::optional<ReportBand> m_reportHeader;
    std::optional<ReportBand> m_pageHeader;
    std::optional<ReportBand> m_columnHeader;
    std::optional<ReportBand> m_pageFooter;
    std::optional<ReportBand> m_reportFooter;
    std::optional<ReportBand> m_rowBand;
    int m_rowCount = 0;
    QList<Entry> m_body;
    Values m_values;
};
