#pragma once

#include "sales_desk/CodePickerForm.h"

#include <QDate>
#include <functional>

class QCheckBox;
class QLabel;

// The residence-status picker "Kestrel 在留資格検索": no search field and no Esc (it closes with the
// window's close button). Until 2023/4/1 it lists every code; from then on only the codes in use,
// unless "R5(2023)/4/1改正より前のコードを表示" is ticked. One of the windows created at start-up; it
// lives until the program ends.
class TkstlStatusListForm : public CodePickerForm {
    Q_OBJECT

public:
    explicit TkstlStatusListForm(QWidget *parent = nullptr);

    QString Status_Code;
    QString Status_Name;

    QString StatusNameLookup(const QString &code) const;
    // The name of a code that 2023/4/1 took out of use, else empty (CodeLookups).
    static QString CheckOldStatusName(const QString &ACode);

    // Today, for the old-codes box (tests set their own).
    void setClock(std::function<QDate()> clock) { m_clock = std::move(clock); }

protected:
    void takeChoice(const QStringList &row) override;
    void clearResults() override;
    void addFilters(PickerSearch &search) const override;
    void prepareShowing() override;
    void idle() override;
    void showEvent(QShowEvent *event) override;

private:
    QCheckBox *m_oldStatusListCheckBox = nullptr;
    QLabel *m_noteLabel = nullptr;
    std::function<QDate()> m_clock = [] { return QDate::currentDate(); };
};
