#include "testsupport/TestRegistry.h"

#include "shared/AppIcons.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cstdlib>

class TestAppIcons : public QObject {
    Q_OBJECT

    // The largest difference of one colour channel between two pictures of one size.
    static int largestDifference(const QImage &a, const QImage &b)
    {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q)) });
            }
        return largest;
    }

    // Whether any of Qt's image plugins (GIF, ICO, JPEG, SVG...) is loaded into this process.
    static bool imagePluginLoaded()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return !maps.open(QIODevice::ReadOnly) || maps.readAll().contains("/imageformats/");
    }

private slots:
    // First, before anything here draws an SVG: the icons every start makes load no image plugin.
    void windowIconsLoadNoImagePlugin()
    {
        QVERIFY(!imagePluginLoaded());
        const QIcon icons[] = { KestrelIcon(), KestrelSendingIcon(), PantrixIcon() };
        for (const QIcon &icon : icons)
            QCOMPARE(icon.pixmap(QSize(32, 32)).size(), QSize(32, 32));
        QVERIFY(!imagePluginLoaded());
    }

    void resourcePngReadsOnlyPngs_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::newRow("PNG") << QStringLiteral(":/icons/kestrel-64.png") << QSize(64, 64);
        QTest::newRow("SVG") << QStringLiteral(":/icons/kestrel.svg") << QSize();
        QTest::newRow("missing") << QStringLiteral(":/icons/none.png") << QSize();
    }
    void resourcePngReadsOnlyPngs()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        const QPixmap picture = ResourcePng(path);
        QCOMPARE(picture.isNull(), !size.isValid());
        if (size.isValid())
            QCOMPARE(picture.size(), size);
    }

    void windowIconsAreTheirDrawings_data()
    {
        QTest::addColumn<QIcon>("icon");
        QTest::addColumn<QString>("drawing");
        QTest::newRow("Kestrel") << KestrelIcon() << QStringLiteral(":/icons/kestrel.svg");
        QTest::newRow("Kestrel sending")
            << KestrelSendingIcon() << QStringLiteral(":/icons/kestrel-sending.svg");
        QTest::newRow("Pantrix") << PantrixIcon() << QStringLiteral(":/icons/pantrix.svg");
    }
    // A window draws its icon at every size the icon has: each is the SVG drawn at that size, so a
    // changed drawing without new PNGs (scripts/make-window-icons) fails here.
    void windowIconsAreTheirDrawings()
    {
        QFETCH(QIcon, icon);
        QFETCH(QString, drawing);
        const QIcon svg(drawing);
        QCOMPARE(icon.availableSizes(), (QList<QSize> { { 16, 16 }, { 32, 32 }, { 64, 64 }, { 128, 128 } }));
        for (const QSize &size : icon.availableSizes()) {
            const QImage png = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
            QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
            drawn.fill(Qt::transparent);
            QPainter painter(&drawn);
            svg.paint(&painter, drawn.rect());
            painter.end();
            QCOMPARE(png.size(), size);
            QVERIFY2(largestDifference(png, drawn.convertToFormat(QImage::Format_ARGB32)) <= 2,
                qPrintable(QStringLiteral("%1 at %2 px").arg(drawing).arg(size.width())));
        }
    }
};

KESTREL_TEST(TestAppIcons)
#include "TestAppIcons.moc"
