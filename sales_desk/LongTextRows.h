#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <optional>

class QFormLayout;
class QLineEdit;

// Keeps the longest text a form's long fields accept readable whole: the fields stand beside their
// captions, in smaller letters (not below a floor) where the page is too narrow for the page's own;
// where even those are too wide, the fields take the whole row under their captions. So a shop
// name of the allowed length never shows cut.
class LongTextRows : public QObject {
    Q_OBJECT

public:
    // `fields` with the most characters each accepts; the form's page is watched for its size.
    LongTextRows(QFormLayout &form, QList<std::pair<QLineEdit *, int>> fields);

    // The width a field needs for its longest text in `font` (full-width letters).
    static int neededWidth(const QLineEdit &field, int characters, const QFont &font);
    // The page width at which every field stands whole beside its caption.
    int widthBesideCaptions() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<QFont> fittingFont(const QLineEdit &field, int characters, int room) const;
    void fit();

    QFormLayout &m_form;
    QList<std::pair<QLineEdit *, int>> m_fields;
    bool m_fitting = false;
};
