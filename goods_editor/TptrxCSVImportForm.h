#pragma once

#include "goods_editor/GoodsImportCsv.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class GoodsImportGridModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QThread;

// The CSV import window: reads a goods import file into its grid (GoodsImportReader) and stores
// the grid's rows (GoodsImportRegistration). Both run in a worker thread on connections of their
// own; the questions they ask are put to the user here. The three reading options are settings of
// Pantrix.ini, which the settings window reads and writes through lqAutoCalc()/setOptions().
class TptrxCSVImportForm : public QDialog {
    Q_OBJECT

public:
    explicit TptrxCSVImportForm(QWidget *parent = nullptr);
    ~TptrxCSVImportForm() override;

    bool lqAutoCalc() const;
    bool janAdd() const;
    bool janDigit() const;
    void setOptions(bool lqAutoCalc, bool janAdd, bool janDigit);

    // The connections whose settings the worker threads copy (the editor's goods statement and
    // local-database connections unless tests give others).
    void setConnections(const QString &goods, const QString &local);
    // Chooses the file to read, starting in the given folder; empty when cancelled. Tests replace
    // the file dialog through it.
    using FileChooser = std::function<QString(QWidget *parent, const QString &folder)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // Run after a successful registration: the main window refreshes its goods list.
    void setRefreshList(std::function<void()> refresh) { m_refreshList = std::move(refresh); }
    // "<AppDataFolder>/deVudu/Pantrix", where the file dialog starts.
    static QString startFolder();

    void Button1Click();
    // Reads the last file again in the encoding the user chose beside its name.
    void EncodingComboBoxChange(GoodsImportCsv::Encoding encoding);
    // The file read last and the encoding it was read in (none before the first read).
    QString fileName() const { return m_path; }
    std::optional<GoodsImportCsv::Encoding> fileEncoding() const { return m_encoding; }
    void AddDBButtonClick();
    void NewDBButtonClick();
    void ClearButtonClick();
    void Button2Click();
    void StringGrid1SelectCell(int column, int row);

    // Grid rows as the window counts them: 0 and 1 the headings, data rows from 2.
    int TargetRow() const { return m_targetRow; }
    GoodsImportGridModel *gridModel() const { return m_model; }
    // True while a file is read or rows are registered.
    bool isBusy() const { return m_worker != nullptr; }

signals:
    void workFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    enum class Work { Read, Register };
    void startWork(Work work, std::function<void()> body, std::function<void()> done);
    void setBusy(bool busy);
    void showProgress(int done, int total);
    void readFile(const QString &path, std::optional<GoodsImportCsv::Encoding> encoding);
    void showFile();
    void registerRows(bool replace);
    void forgetSelection();

    GoodsImportGridModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QPushButton *m_readButton = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_removeButton = nullptr;
    QPushButton *m_newButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QCheckBox *m_lqAutoCalc = nullptr;
    QCheckBox *m_janAdd = nullptr;
    QCheckBox *m_janDigit = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_fileLabel = nullptr;
    QComboBox *m_encodingCombo = nullptr;
    QString m_path;
    std::optional<GoodsImportCsv::Encoding> m_encoding;
    QProgressBar *m_progress = nullptr;
    QThread *m_worker = nullptr;
    bool m_registerable = false;
    int m_targetRow = -1;
    QString m_goodsConnection;
    QString m_localConnection;
    FileChooser m_chooseFile;
    std::function<void()> m_refreshList;
};
