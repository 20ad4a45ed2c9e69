#pragma once

#include "core/GoodsLine.h"

#include <QList>
#include <QWidget>
#include <functional>

class KestrelDatabase;
class KestrelSettings;
class QLabel;
class QScrollBar;
class QToolButton;
class TKstlGoodsFrame;

// The goods tab's list of goods lines: the stack of lines inside goodsScrollBox, positioned by their
// tops and scrolled by goodsScrollBar, "TOP" and "BOTTOM"; numbering, confirmation and deletion of
// lines, the active line and the JAN lookup into it. The last line is always the entry line.
class GoodsLinesPanel : public QWidget {
    Q_OBJECT

public:
    struct Hooks {
        std::function<int()> currentDpi;
        std::function<KestrelDatabase &()> database;
        std::function<void()> sumButtonClick;
        std::function<bool()> goodsTabShown; // PageControl1 visible with the goods tab active
        std::function<void()> liquorPartChanged; // Panel8 and lqSumPanel after ChangegoodsFrame_Height
    };

    explicit GoodsLinesPanel(KestrelSettings *settings, QWidget *parent = nullptr);
    ~GoodsLinesPanel() override;

    Hooks &hooks() { return m_hooks; }

    // The lines above the entry line, in order.
    GoodsLines goodsLines() const;
    const QList<TKstlGoodsFrame *> &goodsFrameList() const { return m_frames; }
    QLabel *SendFlagLabel() const { return m_sendFlagLabel; }
    QLabel *MasterSerLabel() const { return m_masterSerLabel; }

    void GoodsLineSet(QObject *Sender, bool Edited);
    void AddGoodsLine(QObject *Sender);
    void ClearGoodsLines();
    void SetActiveFrame(TKstlGoodsFrame *ActiveFrame);
    void ArrangeGoodsLines(int ADelta);
    void ChangegoodsFrame_Height();
    void TabSheet3Show();
    // Fills the active line from GOODS_TABLE; true when a row was found. Raises AppError with the
    // stopped-database text when the goods connection cannot be reopened.
    bool JanCodeSearch(const QString &AJanCode);
    // Removes line index_no (1-based); the line itself is freed once its handler has returned.
    void DelStock(int index_no);
    void SpeedButton2Click(); // "BOTTOM"
    void SpeedButton3Click(); // "TOP"
    // The wheel over the box: +20 toward the top, -20 toward the end, painting suspended meanwhile.
    void wheelScroll(int pixels);

    static QString consumablesHint();
    static QString readFailureText();
    // Told once a sale when a liquor row is sold in a shop without the liquor part.
    static QString liquorPartNotAppliedText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <typename Op> void applyStack(Op &&op);
    void bindLine(TKstlGoodsFrame *frame);
    void keepLinesWhole(const TKstlGoodsFrame &frame);
    int lineHeight() const;
    bool liquorShop() const;
    bool modification() const;
    void placeStackedBelow(int from);
    void renumber();
    void scrollBarMoved(int position);

    KestrelSettings *m_settings;
    Hooks m_hooks;
    QList<TKstlGoodsFrame *> m_frames;
    QWidget *m_box = nullptr;
    QScrollBar *m_scrollBar = nullptr;
    QToolButton *m_top = nullptr;
    QToolButton *m_bottom = nullptr;
    QLabel *m_sendFlagLabel = nullptr;
    QLabel *m_masterSerLabel = nullptr;
    bool m_liquorNoticeShown = false;
};
