/*
 * Drives the goods entry window through its four pickers with simulated keys and clicks, and
 * checks which fields a choice or a cancel fills, empties and focuses. The sample databases are
 * made once for the whole class, while the window and its pickers are new for each test. A picker
 * opens modally and blocks the key press or click that opened it, so a test first hands its
 * keystrokes to onPicker(), then opens the picker, and checks the entry window after it has
 * closed.
 */
#include "GoodsPickerSamples.h"

#include "testsupport/TestRegistry.h"

#include "goods_editor/PantrixForms.h"
#include "goods_editor/TPtrxMainForm.h"
#include "goods_editor/TptrxCatListForm.h"
#include "goods_editor/TptrxColorListForm.h"
#include "goods_editor/TptrxSuppListForm.h"
#include "goods_editor/TptrxlqCodeListForm.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

// The entry window with its pickers bound, driven as a clerk drives it.
class TestGoodsEntryPickers : public QObject {
    Q_OBJECT

    std::unique_ptr<GoodsPickerSamples> m_samples;
    std::unique_ptr<TPtrxMainForm> m_form;
    // The pickers are made with the entry window as parent, so these pointers are valid only from
    // init() until cleanup() resets m_form.
    TptrxCatListForm *m_cat = nullptr;
    TptrxColorListForm *m_color = nullptr;
    TptrxSuppListForm *m_supp = nullptr;
    TptrxlqCodeListForm *m_lqCode = nullptr;

    // Finds a control by object name; the result is null when no child has both that name and the
    // type W.
    template <class W> W *child(const QString &name) const { return m_form->findChild<W *>(name); }

    // Tells whether the keys really ran. Tests check it after opening, because a picker that never
    // appeared could otherwise leave fields that look right.
    bool m_pickerShown = false;

    // Runs `keys` on the picker once it is shown modally, while the entry window waits for it; a
    // modal window that is not a picker is closed, so the test fails instead of waiting.
    void onPicker(std::function<void(GoodsPickerForm &)> keys)
    {
        m_pickerShown = false;
        // Must be queued before the picker is opened: the timer fires inside the picker's own
        // event loop, when the caller is still blocked. The keys are captured by value because
        // onPicker() has returned by then.
        QTimer::singleShot(0, this, [this, keys] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *picker = qobject_cast<GoodsPickerForm *>(modal);
            if (!picker) {
                if (modal)
                    modal->close();
                return;
            }
            m_pickerShown = true;
            keys(*picker);
        });
    }

private slots:
    void initTestCase()
    {
        // Shared by all tests, which only read the sample rows.
        m_samples = std::make_unique<GoodsPickerSamples>();
        QVERIFY2(m_samples->isValid(), qPrintable(m_samples->error()));
    }
    void cleanupTestCase() { m_samples.reset(); }
    void init()
    {
        m_form = std::make_unique<TPtrxMainForm>();
        m_cat = new TptrxCatListForm(m_form.get());
        m_color = new TptrxColorListForm(m_form.get());
        m_supp = new TptrxSuppListForm(m_form.get());
        m_lqCode = new TptrxlqCodeListForm(m_form.get());
        // Without this binding the entry window would not know which pickers its keys and buttons
        // open.
        PantrixForms::bindPickers(*m_form, *m_cat, *m_color, *m_supp, *m_lqCode);
        m_form->resize(1000, 700);
        m_form->show();
        // Keyboard focus is only dependable in an active window, and the tests compare focus
        // widgets.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // The window keeps these disabled for now; enabled, they work as here.
        for (const char *name : { "SuppCodeLEdit", "Button2", "SecCatCodeLEdit", "SecCatButton",
                 "SecColorCodeLEdit", "SecColorButton" })
            child<QWidget>(QString::fromLatin1(name))->setEnabled(true);
        child<QComboBox>(QStringLiteral("Taxfree_lqIndividualComboBox"))->setCurrentIndex(1);
    }
    // Runs after failed tests as well, so the next one does not meet a leftover window.
    void cleanup() { m_form.reset(); }

    // One Down from the first row reaches 12, inserted second; in code order it would have been
    // 03. Enter takes the row, closes the picker, fills code and name, and moves the focus to the
    // colour code.
    void f2ArrowDownEnterFillsAndMovesOn()
    {
        auto *code = child<QLineEdit>(QStringLiteral("SecCatCodeLEdit"));
        code->setFocus();
        onPicker([](GoodsPickerForm &picker) {
            QTest::keyClick(picker.plDBGrid1(), Qt::Key_Down);
            QTest::keyClick(picker.plDBGrid1(), Qt::Key_Return);
        });
        QTest::keyClick(code, Qt::Key_F2);
        QVERIFY(m_pickerShown);
        QVERIFY(!m_cat->isVisible());
        QCOMPARE(code->text(), QStringLiteral("12"));
        QCOMPARE(child<QLineEdit>(QStringLiteral("SecCatNameEdit"))->text(), QStringLiteral("食品"));
        QCOMPARE(m_form->focusWidget(), child<QWidget>(QStringLiteral("SecColorCodeLEdit")));
    }

    // Each row names the button that opens the picker, the two fields to be filled, the code in
    // the second line of the list and the field that gets the focus next.
    void choiceMovesTheFocus_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("chosenCode");
        QTest::addColumn<QString>("next");
        // Suppliers are listed by reading. The one without a reading stands first and 20003, read
        // オブライエン, second, so one Down lands on it.
        QTest::newRow("supplier") << "Button2"
                                  << "SuppCodeLEdit"
                                  << "SuppNameEdit"
                                  << "20003"
                                  << "SecCatCodeLEdit";
        QTest::newRow("colour") << "SecColorButton"
                                << "SecColorCodeLEdit"
                                << "SecColorNameEdit"
                                << "07"
                                << "Price1NEdit";
        QTest::newRow("liquor code") << "lqCodeButton"
                                     << "Taxfree_lqCodeLEdit"
                                     << "Taxfree_lqCodeNameEdit"
                                     << "002"
                                     << "Taxfree_lqAlcoholNEdit";
    }
    // The counterpart of the F2 test: the picker is opened by its button and the row is confirmed
    // with the picker's Button1 instead of Enter.
    void choiceMovesTheFocus()
    {
        QFETCH(QString, button);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, chosenCode);
        QFETCH(QString, next);
        onPicker([](GoodsPickerForm &picker) {
            QTest::keyClick(picker.plDBGrid1(), Qt::Key_Down);
            QTest::mouseClick(button1(picker), Qt::LeftButton);
        });
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
        QVERIFY(m_pickerShown);
        QCOMPARE(child<QLineEdit>(code)->text(), chosenCode);
        QVERIFY(!child<QLineEdit>(name)->text().isEmpty());
        QCOMPARE(m_form->focusWidget(), child<QWidget>(next));
    }

    void escEmptiesTheField_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("category") << "SecCatCodeLEdit"
                                  << "SecCatNameEdit";
        QTest::newRow("supplier") << "SuppCodeLEdit"
                                  << "SuppNameEdit";
        QTest::newRow("liquor code") << "Taxfree_lqCodeLEdit"
                                     << "Taxfree_lqCodeNameEdit";
    }
    // Esc does not just close the picker: it empties both code and name and leaves the focus on
    // the code field.
    void escEmptiesTheField()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        auto *codeEdit = child<QLineEdit>(code);
        // Both fields start with old contents; if they were empty, the test could not tell
        // clearing from doing nothing.
        codeEdit->setText(QStringLiteral("01"));
        child<QLineEdit>(name)->setText(QStringLiteral("前の名前"));
        codeEdit->setFocus();
        onPicker([](GoodsPickerForm &picker) { QTest::keyClick(picker.plDBGrid1(), Qt::Key_Escape); });
        QTest::keyClick(codeEdit, Qt::Key_F2);
        QVERIFY(m_pickerShown);
        QCOMPARE(codeEdit->text(), QString());
        QCOMPARE(child<QLineEdit>(name)->text(), QString());
        QCOMPARE(m_form->focusWidget(), static_cast<QWidget *>(codeEdit));
    }

    // A search in the picker narrows its list to 011 and is then cancelled. Typing 001 afterwards
    // must still find its name, so looking up a typed code must not depend on the rows the last
    // search left.
    void liquorCodeTypedAfterAPickerSearchOfOthers()
    {
        auto *code = child<QLineEdit>(QStringLiteral("Taxfree_lqCodeLEdit"));
        code->setFocus();
        onPicker([](GoodsPickerForm &picker) {
            search(picker, QStringLiteral("ビール"));
            QCOMPARE(GridColumn(picker.plDBGrid1(), 0), QStringList { "011" });
            QTest::keyClick(picker.plDBGrid1(), Qt::Key_Escape);
        });
        QTest::keyClick(code, Qt::Key_F2);
        QVERIFY(m_pickerShown);
        // Esc has emptied the field, so the typed digits below make up the whole code.
        QCOMPARE(code->text(), QString());
        QTest::keyClicks(code, QStringLiteral("001"));
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(child<QLineEdit>(QStringLiteral("Taxfree_lqCodeNameEdit"))->text(), QStringLiteral("清酒"));
    }
};

KESTREL_TEST(TestGoodsEntryPickers)
#include "TestGoodsEntryPickers.moc"
