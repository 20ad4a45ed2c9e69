#pragma once

#include "goods_editor/GoodsListQuery.h"

#include <QList>
#include <QSqlDatabase>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The goods rows' search columns (SER, JAN code, goods code, goods name) held compactly in memory,
// as the engine compares them, so that the rows a rare search text stands in are found without a
// pass of the engine over the table. A copy only proposes rows: it may be stale by another PC's
// writes, so whatever it finds is read again from the table with the search's own tests.
class GoodsSearchCopy {
public:
    // Reads every row of GOODS_TABLE on `db` in one pass, or with `jan` the row of that JAN code;
    // raises AppError. `stopped`, asked now and then, ends the read early with no copy (nullopt).
    static std::optional<GoodsSearchCopy> read(
        QSqlDatabase db, const std::function<bool()> &stopped, const QString &jan = QString());

    // The SERs, ascending, of the rows that pass one of the search's tests, or nullopt when more
    // than `limit` rows do.
    std::optional<QList<int>> candidates(
        const QList<GoodsListQuery::ContainsTest> &tests, qsizetype limit) const;

    // LIKE without an escape over UTF-8 texts: "%" any run of characters, "_" exactly one, every
    // other character itself (case and width exact).
    static bool matchesLike(std::string_view text, std::string_view pattern);

    qsizetype rowCount() const { return qsizetype(m_rows.size()); }
    // The memory the copy holds.
    qsizetype bytes() const;

    // Adds a row: SER and the three columns' texts, a null QString for null.
    void append(int ser, const QString &jan, const QString &code, const QString &name);
    // Adds the other copy's rows.
    void append(const GoodsSearchCopy &other);

private:
    static constexpr int kColumns = 3; // JAN code, goods code, goods name
    static constexpr std::uint16_t kNull = 0xffff;
    // After each column's text: a byte no UTF-8 text holds, so that nothing found spans two.
    static constexpr char kSeparator = char(0xff);

    struct Row {
        std::int32_t ser;
        std::uint32_t offset; // of the JAN code in m_text; the other two follow it, each separated
        std::uint16_t length[kColumns]; // bytes, kNull for null
    };

    std::size_t columnStart(const Row &row, int column) const;
    std::string_view column(const Row &row, int column) const;
    // Adds the indexes of the rows where the pattern matches one of the columns (bits 0 to 2);
    // false once they are more than `limit` for this pattern.
    bool rowsMatching(const std::string &pattern, unsigned columns, qsizetype limit,
        std::vector<std::uint32_t> &rows) const;

    std::string m_text;
    std::vector<Row> m_rows;
};
