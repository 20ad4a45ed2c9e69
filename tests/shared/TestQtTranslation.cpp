/*
 * Checks that LoadQtJapaneseTranslation() makes Qt's own texts Japanese, using the context menu of
 * a line edit.
 */
#include "testsupport/TestRegistry.h"

#include "shared/QtTranslation.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTranslator>
#include <memory>

class TestQtTranslation : public QObject {
    Q_OBJECT

private slots:
    void contextMenuReadsJapanese()
    {
        QTranslator *translator = LoadQtJapaneseTranslation(*qApp);
        QVERIFY2(translator, "Qt's Japanese translation (qt6-translations-l10n) is not installed");
        QLineEdit edit;
        edit.setText(QStringLiteral("abc"));
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        const QList<QAction *> actions = menu->actions();
        QVERIFY(!actions.isEmpty());
        const QString first = actions.constFirst()->text();
        // The action text can go on with a tab and the shortcut, so only its start is compared.
        QVERIFY(first.startsWith(QCoreApplication::translate("QLineEdit", "&Undo")));
        // Without a translation both sides above would read "&Undo" and agree, so the Japanese
        // word is checked too.
        QVERIFY2(first.contains(QStringLiteral("元に戻す")), qPrintable(first));
        // Otherwise the application would stay Japanese after this test.
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
};

KESTREL_TEST(TestQtTranslation)
#include "TestQtTranslation.moc"
