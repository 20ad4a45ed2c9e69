/*
 * Checks, as a table of cases, which control a key press leads to from the focused one. Each row
 * of target_data() gives the key, the focused name, one enabled flag and the expected target, and
 * target() passes them to KeyNavigation::target and compares the names. No window is built; the
 * enabled state comes from a lambda.
 */
#include "testsupport/TestRegistry.h"

#include "sales_desk/KeyNavigation.h"

#include <QTest>

Q_DECLARE_METATYPE(KeyNavigation::Key)

class TestKeyNavigation : public QObject {
    Q_OBJECT

private slots:
    void target_data()
    {
        using K = KeyNavigation::Key;
        QTest::addColumn<K>("key");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<bool>("otherEnabled");
        QTest::addColumn<QString>("target");
        QTest::newRow("tab on country search") << K::Tab << "Button5" << true << "docTypeComboBox";
        // An empty target means that no control is named to go to: Tab on Button5 is redirected,
        // Enter is not.
        QTest::newRow("enter on country search goes its way") << K::Enter << "Button5" << true << "";
        QTest::newRow("landing date, certificate off")
            << K::Enter << "landDateDTP" << false << "portTypeComboBox";
        QTest::newRow("landing date, certificate on")
            << K::Tab << "landDateDTP" << true << "ShoumeiShoComboBox";
        QTest::newRow("domicile, issue number off")
            << K::Tab << "HonsekiLEdit" << false << "portTypeComboBox";
        QTest::newRow("domicile, issue number on") << K::Enter << "HonsekiLEdit" << true << "";
        QTest::newRow("issue number") << K::Enter << "HakyuuNoLEdit" << true << "portTypeComboBox";
        QTest::newRow("sale time") << K::Tab << "sellTimeDTP" << true << "transOrNotComboBox";
        QTest::newRow("other key") << K::Other << "sellTimeDTP" << true << "";
        QTest::newRow("other field") << K::Tab << "nameLEdit" << true << "";
    }
    void target()
    {
        QFETCH(KeyNavigation::Key, key);
        QFETCH(QString, focused);
        QFETCH(bool, otherEnabled);
        QFETCH(QString, target);
        // The lambda ignores the name it is asked about, so the row's flag holds for whichever
        // control the lookup queries.
        QCOMPARE(
            KeyNavigation::target(key, focused, [otherEnabled](const QString &) { return otherEnabled; }),
            target);
    }
};

KESTREL_TEST(TestKeyNavigation)
#include "TestKeyNavigation.moc"
