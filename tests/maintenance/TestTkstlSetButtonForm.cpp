/*
 * Checks the window that edits a department button and the small one that edits a page title. Each
 * test builds its form on the stack, fills it through setButton or setPageTitle, works the
 * controls and reads the result from SetButtonCompo or pageTitle. No database or shared state is
 * involved, so the tests can run in any order. The registration test also passes its result to
 * GoodsButtonPages::clickAction, which ties the choices made in the window to what a click on the
 * button does.
 */
#include "testsupport/TestRegistry.h"

#include "maintenance/TkstlPCNameForm.h"
#include "maintenance/TkstlSetButtonForm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

// Lets QVariant carry these enums, as the columns of a Qt data table need. The declarations stand
// outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(TkstlGoodsType)
Q_DECLARE_METATYPE(TkstlReducedType)

// The department-button window and, with it, the page-title window.
class TestTkstlSetButtonForm : public QObject {
    Q_OBJECT

    template <class T = QLineEdit> static T *control(QWidget &form, const char *name)
    {
        // The form is a parameter because each test owns its own. A wrong name or type gives null,
        // with the name logged first.
        T *found = form.findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qWarning("no control %s", name);
        return found;
    }

private slots:
    void fieldsShowTheButton()
    {
        TkstlSetButtonForm form;
        GoodsButtonFace face;
        face.caption = QStringLiteral("緑茶\r\n大");
        face.goodsType = TkstlGoodsType::gtConsum;
        face.reducedType = TkstlReducedType::rtNone;
        form.setButton(face);
        QCOMPARE(form.windowTitle(), QStringLiteral("ボタン登録"));
        QCOMPARE(control(form, "Name1LEdit")->text(), QStringLiteral("緑茶"));
        QCOMPARE(control(form, "Name2LEdit")->text(), QStringLiteral("大"));
        QVERIFY(control<QRadioButton>(form, "RadioGroup1Item1")->isChecked());
        // The unset choice is the last item of its group, so rtNone checks Item2, while gtConsum
        // checks Item1 of the other group.
        QVERIFY(control<QRadioButton>(form, "RadioGroup2Item2")->isChecked());
        QCOMPARE(control<QRadioButton>(form, "RadioGroup2Item0")->text(), QStringLiteral("対象外"));
    }

    void registration_data()
    {
        QTest::addColumn<int>("goodsItem");
        QTest::addColumn<int>("rateItem");
        QTest::addColumn<TkstlGoodsType>("goodsType");
        QTest::addColumn<TkstlReducedType>("reducedType");
        // True as soon as either choice is unset, even when the other one is set.
        QTest::addColumn<bool>("additive");
        QTest::newRow("general, standard")
            << 0 << 0 << TkstlGoodsType::gtGeneral << TkstlReducedType::rtNotReduced << false;
        QTest::newRow("consumables, reduced")
            << 1 << 1 << TkstlGoodsType::gtConsum << TkstlReducedType::rtReduced << false;
        QTest::newRow("goods type unset")
            << 2 << 0 << TkstlGoodsType::gtNone << TkstlReducedType::rtNotReduced << true;
        QTest::newRow("rate unset") << 0 << 2 << TkstlGoodsType::gtGeneral << TkstlReducedType::rtNone
                                    << true;
    }
    void registration()
    {
        QFETCH(int, goodsItem);
        QFETCH(int, rateItem);
        QFETCH(bool, additive);
        TkstlSetButtonForm form;
        GoodsButtonFace face;
        face.caption = QStringLiteral("旧");
        // This window makes department buttons, so the goods code handed in must be gone from the
        // result, while the colour 255 is kept.
        face.code = QStringLiteral("4901234567894");
        face.backColor = 255;
        form.setButton(face);
        control(form, "Name1LEdit")->setText(QStringLiteral("菓子"));
        // The temporary byte array lives until the end of the whole statement, so the name pointer
        // stays valid during the lookup.
        control<QRadioButton>(form, QStringLiteral("RadioGroup1Item%1").arg(goodsItem).toLatin1().constData())
            ->setChecked(true);
        control<QRadioButton>(form, QStringLiteral("RadioGroup2Item%1").arg(rateItem).toLatin1().constData())
            ->setChecked(true);
        QTest::mouseClick(control<QPushButton>(form, "AddButton"), Qt::LeftButton);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        const GoodsButtonFace &result = form.SetButtonCompo;
        QCOMPARE(result.caption, QStringLiteral("菓子\r\n")); // line 2 empty: the caption ends in a break
        QVERIFY(result.code.isEmpty());
        // QTEST reads the expected value from the named column itself, which is why these two
        // columns are not fetched above.
        QTEST(result.goodsType, "goodsType");
        QTEST(result.reducedType, "reducedType");
        QCOMPARE(result.backColor, 255);
        // The second argument plays the goods name already entered. An additive button appends its
        // own name after a space, giving "緑茶 菓子"; any other gives "菓子" alone. The break that ends
        // the caption appears in neither.
        const GoodsButtonAction action = GoodsButtonPages::clickAction(result, QStringLiteral("緑茶"));
        QCOMPARE(action.kind == GoodsButtonAction::Kind::Additive, additive);
        QCOMPARE(action.goodsName, additive ? QStringLiteral("緑茶 菓子") : QStringLiteral("菓子"));
    }

    // Typed line by line as the clerk does: the two lines share 18 characters, a line takes only the
    // room the other leaves, and typing in one never cuts the other.
    void captionLinesHoldEighteen_data()
    {
        QTest::addColumn<QString>("first"); // line typed first
        QTest::addColumn<QString>("typed1");
        QTest::addColumn<QString>("typed2");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        QTest::newRow("line 1 after line 2") << "2" << QString(15, QLatin1Char('x')) << "abcdefgh"
                                             << QString(10, QLatin1Char('x')) << "abcdefgh";
        QTest::newRow("line 2 after line 1")
            << "1" << QString(15, QLatin1Char('x')) << "abcdefgh" << QString(15, QLatin1Char('x')) << "abc";
        QTest::newRow("both fit") << "2"
                                  << "GREEN TEA"
                                  << "BIG"
                                  << "GREEN TEA"
                                  << "BIG";
        QTest::newRow("line 1 full") << "1" << QString(20, QLatin1Char('y')) << "z"
                                     << QString(18, QLatin1Char('y')) << "";
    }
    void captionLinesHoldEighteen()
    {
        QFETCH(QString, first);
        QFETCH(QString, typed1);
        QFETCH(QString, typed2);
        TkstlSetButtonForm form;
        QLineEdit *line1 = control(form, "Name1LEdit");
        QLineEdit *line2 = control(form, "Name2LEdit");
        // The order of typing decides which line is cut, so it is part of the test data.
        if (first == QLatin1String("1")) {
            QTest::keyClicks(line1, typed1);
            QTest::keyClicks(line2, typed2);
        } else {
            QTest::keyClicks(line2, typed2);
            QTest::keyClicks(line1, typed1);
        }
        QTEST(line1->text(), "line1");
        QTEST(line2->text(), "line2");
        // Emptying one line gives its room back to the other.
        line1->clear();
        QTest::keyClicks(line2, QString(20, QLatin1Char('w')));
        QCOMPARE(line2->text().size(), 18);
        QTest::mouseClick(control<QPushButton>(form, "AddButton"), Qt::LeftButton);
        QCOMPARE(form.SetButtonCompo.caption, QStringLiteral("\r\n") + line2->text());
    }

    // A caption read from a button is shown as it fits, and typing then keeps each line.
    void captionShownThenTyped()
    {
        TkstlSetButtonForm form;
        GoodsButtonFace face;
        face.caption = QStringLiteral("お茶\r\n大");
        form.setButton(face);
        QLineEdit *line1 = control(form, "Name1LEdit");
        QLineEdit *line2 = control(form, "Name2LEdit");
        // Moves the cursor to the end without selecting, so the keys add to お茶 and do not replace
        // it.
        line1->end(false);
        QTest::keyClicks(line1, QString(20, QLatin1Char('x')));
        QCOMPARE(line2->text(), QStringLiteral("大"));
        QCOMPARE(line1->text(), QStringLiteral("お茶") + QString(15, QLatin1Char('x')));
    }

    void pageTitle()
    {
        TkstlPCNameForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Kestrel"));
        form.setPageTitle(QStringLiteral("P1"));
        auto *edit = control(form, "LabeledEdit1");
        QCOMPARE(edit->text(), QStringLiteral("P1"));
        QCOMPARE(edit->maxLength(), GoodsButtonPages::kPageCaptionLength);
        // exec() blocks until the dialog closes, so the input is queued beforehand and runs inside
        // the dialog's own event loop. Without the Return key in it, exec() would not come back.
        QTimer::singleShot(0, &form, [&] {
            edit->setText(QStringLiteral("お茶"));
            QTest::keyClick(edit, Qt::Key_Return); // the default button
        });
        QCOMPARE(form.exec(), int(QDialog::Accepted));
        // The title is read after the dialog has closed, the way a caller of exec() gets it.
        QCOMPARE(form.pageTitle(), QStringLiteral("お茶"));
    }
};

KESTREL_TEST(TestTkstlSetButtonForm)
#include "TestTkstlSetButtonForm.moc"
