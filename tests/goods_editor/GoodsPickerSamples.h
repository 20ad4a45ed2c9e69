/*
 * Sets up the databases behind the goods editor's pickers and gives picker tests short ways to
 * drive a picker window. The constructor builds both files from scripts and sample rows, then
 * connects a PantrixDatabase to them; a failure on the way ends up in the error text, so tests ask
 * isValid() before they go on. The free functions find a form's controls by object name and type
 * into its search box.
 */
#pragma once

#include "testsupport/PickerTestSupport.h"
#include "testsupport/TestDatabase.h"

#include "goods_editor/PantrixDatabase.h"
#include "shared/DatabaseScript.h"
#include "shared/FirebirdEnv.h"
#include "shared/LayoutSettings.h"
#include "shared/SearchListWindow.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

// Both database files of the goods editor in one folder, with a few categories, colours, suppliers
// (their readings in katakana, one without, and the never-listed "77777") and liquor item codes,
// and the editor's three connections open on them for as long as it lives, with the editor's layout
// files in use meanwhile.
class GoodsPickerSamples {
public:
    GoodsPickerSamples()
    {
        PrepareEmbeddedFirebirdEnv();
        SetLayoutProfile(PantrixLayoutProfile());
        const QString folder = m_dir.filePath(QStringLiteral("db/"));
        // Both database files go into this folder, so it has to exist before the first
        // TestDatabase is made.
        QDir().mkpath(folder);
        TestDatabase::Options local;
        local.script = DatabaseCreationScript(QStringLiteral("kstl.gdb"));
        local.folder = folder;
        local.rows = WithoutSeededCodes(QStringLiteral("INSERT INTO LQCODE_TABLE VALUES ('001', '清酒');"
                                                       "INSERT INTO LQCODE_TABLE VALUES ('002', '合成清酒');"
                                                       "INSERT INTO LQCODE_TABLE VALUES ('011', 'ビール');"));
        m_local = std::make_unique<TestDatabase>(QStringLiteral("kstl.gdb"), local);
        // O''Brien is stored with one apostrophe, and 100% holds a character that LIKE treats as a
        // wildcard. The category codes are deliberately not inserted in ascending order.
        m_goods = std::make_unique<TestDatabase>(QStringLiteral("qn_goods.gdb"),
            QStringLiteral("INSERT INTO SEC_CAT_TABLE VALUES ('01', '衣料', 0, 0);"
                           "INSERT INTO SEC_CAT_TABLE VALUES ('12', '食品', 1, 1);"
                           "INSERT INTO SEC_CAT_TABLE VALUES ('03', '雑貨', NULL, NULL);"
                           "INSERT INTO SEC_COLOR_TABLE VALUES ('05', '赤');"
                           "INSERT INTO SEC_COLOR_TABLE VALUES ('07', '青');"
                           "INSERT INTO SUPP_TABLE VALUES ('00001', '問屋', 'トンヤ');"
                           "INSERT INTO SUPP_TABLE VALUES ('10002', 'さくら商事', 'サクラショウジ');"
                           "INSERT INTO SUPP_TABLE VALUES ('20003', 'O''Brien商会', 'オブライエン');"
                           "INSERT INTO SUPP_TABLE VALUES ('00004', '青果100%', 'セイカ');"
                           "INSERT INTO SUPP_TABLE VALUES ('77777', '諸口', 'ショクチ');"
                           "INSERT INTO SUPP_TABLE VALUES ('30005', '読み無し', NULL);"),
            folder);
        // On this early return m_database stays null; the destructor's reset() copes with that.
        if (!m_local->isValid() || !m_goods->isValid()) {
            m_error = m_local->error() + m_goods->error();
            return;
        }
        m_database = std::make_unique<PantrixDatabase>();
        PantrixSettingsValues values;
        // One folder stands for both files, which is why the two TestDatabases were given the same
        // one.
        values.localDbName = folder;
        values.user = m_goods->user();
        values.password = m_goods->password();
        const PantrixConnectOutcome outcome = m_database->connectAll(values);
        if (!outcome.connected)
            m_error = outcome.error;
    }

    ~GoodsPickerSamples()
    {
        // The editor's connections close before the layout profile is switched back and before the
        // members holding the database files go.
        m_database.reset();
        SetLayoutProfile(KestrelLayoutProfile());
    }
    GoodsPickerSamples(const GoodsPickerSamples &) = delete;
    GoodsPickerSamples &operator=(const GoodsPickerSamples &) = delete;

    bool isValid() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    TestDatabase &goods() { return *m_goods; }
    TestDatabase &local() { return *m_local; }

private:
    // Declared first and so destroyed last: the folder must outlive the databases whose files lie
    // in it.
    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_local;
    std::unique_ptr<TestDatabase> m_goods;
    std::unique_ptr<PantrixDatabase> m_database;
    // Empty means valid; it is the only record of a failed setup.
    QString m_error;
};

inline QLineEdit *edit1(QWidget &form)
{
    return form.findChild<QLineEdit *>(QStringLiteral("Edit1"));
}

inline QPushButton *button1(QWidget &form)
{
    return form.findChild<QPushButton *>(QStringLiteral("Button1"));
}

// Replaces the search box's text the way a clerk does, then lets the program become idle.
inline void search(SearchListWindow &form, const QString &text)
{
    // Without selecting all first, Delete would take away at most one character and the new text
    // would be mixed with the old.
    QLineEdit *edit = edit1(form);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    TypeText(edit, text);
    RunEventLoop();
}
