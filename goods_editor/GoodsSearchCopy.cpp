/*
 * Finds goods rows by substring in memory. The append methods pack each row's three texts into
 * m_text, each followed by a separator, and record in m_rows where they lie. candidates groups the
 * tests by pattern, rowsMatching looks for a pattern's longest literal run in m_text and confirms
 * a find with matchesLike, and the row indexes are merged into sorted SERs. The lookup relies on
 * m_rows being in ascending offset order, which holds because rows are added only at the end.
 */
#include "goods_editor/GoodsSearchCopy.h"

#include "shared/SqlHelpers.h"

#include <QSqlQuery>
#include <algorithm>
#include <cstring>
#include <future>

namespace {

// The byte after the UTF-8 character that starts at `at`.
std::size_t nextCharacter(std::string_view text, std::size_t at)
{
    // Continuation bytes have the form 10xxxxxx, so a three-byte character at 0 gives 3. On entry
    // `at` must be below the text's size.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80)
        ++at;
    return at;
}

} // namespace

bool GoodsSearchCopy::matchesLike(std::string_view text, std::string_view pattern)
{
    // Greedy matching with a return to the last "%": each "%" only ever moves on by whole characters.
    // "%" and "_" never occur inside a multi-byte character, and a literal character begins with a
    // lead byte, so bytes compared from a character's start compare characters.
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '%') {
            // Text "abcb" against "%b": the b at 1 matches but leaves "cb" over, so matching
            // resumes from the "%" and succeeds at the last b. A later "%" replaces an earlier
            // one, as only the latest needs retrying.
            starP = ++p;
            starT = t;
        } else if (p < pattern.size() && pattern[p] == '_') {
            ++p;
            t = nextCharacter(text, t);
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (starP != std::string_view::npos) {
            p = starP;
            starT = nextCharacter(text, starT);
            t = starT;
        } else {
            return false;
        }
    }
    // The text is used up, so the rest of the pattern may only be "%", which can stand for an
    // empty run.
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

std::optional<GoodsSearchCopy> GoodsSearchCopy::read(
    QSqlDatabase db, const std::function<bool()> &stopped, const QString &jan)
{
    return RunInTransaction(db, [&]() -> std::optional<GoodsSearchCopy> {
        QSqlQuery query(db);
        // Has to be set before the query runs; it lets the driver pass the rows once without
        // caching them.
        query.setForwardOnly(true);
        // The JAN code as the engine compares it: CHAR(13), padded to 13 characters (the driver pads
        // a CHAR to its width in bytes).
        QString sql = QStringLiteral(
            "SELECT SER, CAST(JAN_CODE AS VARCHAR(13)), GOODS_CODE, GOODS_NAME FROM GOODS_TABLE");
        // Tests for null, not for empty: an empty JAN code still restricts the read.
        if (!jan.isNull())
            sql += QStringLiteral(" WHERE JAN_CODE = ?");
        SqlPrepare(query, sql);
        if (!jan.isNull())
            query.bindValue(0, jan);
        SqlExec(query);
        GoodsSearchCopy copy;
        for (qsizetype read = 0;; ++read) {
            // Asked before rows 0, 4096, 8192 and so on, so a read cancelled before its first row
            // also ends here.
            if (read % 4096 == 0 && stopped && stopped())
                return std::nullopt;
            ClearStaleErrno();
            if (!query.next())
                break;
            copy.append(query.value(0).toInt(), query.value(1).toString(), query.value(2).toString(),
                query.value(3).toString());
        }
        // next() returns false both at the end and on a failure; without this test a broken read
        // would pass for a complete copy.
        if (query.lastError().isValid()) {
            NoteEngineIoFailure(query);
            throw AppError(SqlFailureText(query, query.lastQuery()));
        }
        // Gives back spare capacity left by growth, which bytes() would count.
        copy.m_rows.shrink_to_fit();
        copy.m_text.shrink_to_fit();
        return copy;
    });
}

void GoodsSearchCopy::append(int ser, const QString &jan, const QString &code, const QString &name)
{
    // The offset is taken before the texts go in. JAN code "12", a null goods code and the name
    // "abc" take 8 bytes: 2, 0 and 3 of text and three separators.
    Row row { ser, std::uint32_t(m_text.size()), {} };
    const QString *columns[kColumns] = { &jan, &code, &name };
    for (int i = 0; i < kColumns; ++i) {
        if (!columns[i]->isNull()) {
            const QByteArray utf8 = columns[i]->toUtf8();
            // No column holds so much; were one to, the copy may only find more, never less.
            const std::size_t length = std::min<std::size_t>(std::size_t(utf8.size()), kNull - 1);
            row.length[i] = std::uint16_t(length);
            m_text.append(utf8.constData(), length);
        } else {
            // A null adds no text but still gets its separator, so only this length tells it from
            // an empty string.
            row.length[i] = kNull;
        }
        m_text += kSeparator;
    }
    m_rows.push_back(row);
}

void GoodsSearchCopy::append(const GoodsSearchCopy &other)
{
    const std::size_t shift = m_text.size();
    m_text += other.m_text;
    for (Row row : other.m_rows) {
        // Offsets count from the start of m_text, so the added rows move up by the text that was
        // already here.
        row.offset += std::uint32_t(shift);
        m_rows.push_back(row);
    }
}

std::size_t GoodsSearchCopy::columnStart(const Row &row, int column) const
{
    std::size_t at = row.offset;
    // A null counts as 0 bytes, not as kNull. With offset 100 and lengths 13 and null, the third
    // column starts at 100 + 14 + 1 = 115.
    for (int i = 0; i < column; ++i)
        at += (row.length[i] == kNull ? 0 : row.length[i]) + 1;
    return at;
}

// The view points into m_text and holds only until the next append.
std::string_view GoodsSearchCopy::column(const Row &row, int column) const
{
    return std::string_view(m_text).substr(
        columnStart(row, column), row.length[column] == kNull ? 0 : row.length[column]);
}

// Adds a matching row once, however many of its columns match. On false, rows keeps the indexes
// found so far, an incomplete result that the caller has to discard.
bool GoodsSearchCopy::rowsMatching(
    const std::string &pattern, unsigned columns, qsizetype limit, std::vector<std::uint32_t> &rows) const
{
    const std::size_t before = rows.size();
    const auto tooMany = [&] { return qsizetype(rows.size() - before) > limit; };
    const auto test = [&](std::uint32_t index, int column) {
        const Row &row = m_rows[index];
        // A null passes no test, as in SQL, not even the pattern "%".
        return (columns & (1u << column)) && row.length[column] != kNull
            && matchesLike(this->column(row, column), pattern);
    };
    // The longest run of the pattern without a wildcard: every row that matches holds it.
    std::string_view literal;
    // For "%ab_cde%" the runs are "ab" and "cde", and "cde" is kept.
    for (std::size_t from = 0; from < pattern.size();) {
        const std::size_t to = std::min(pattern.find_first_of("%_", from), pattern.size());
        if (to - from > literal.size())
            literal = std::string_view(pattern).substr(from, to - from);
        from = to + 1;
    }
    // An empty pattern or one of wildcards only gives nothing to look for, so the rows are tested
    // one by one.
    if (literal.empty()) {
        for (std::uint32_t index = 0; index < m_rows.size(); ++index) {
            for (int column = 0; column < kColumns; ++column) {
                if (test(index, column)) {
                    rows.push_back(index);
                    if (tooMany())
                        return false;
                    break;
                }
            }
        }
        return true;
    }
    // The run looked for through the whole text at once; the separators keep a find inside one
    // column of one row, which is then tested whole.
    const char *text = m_text.data();
    std::size_t at = 0;
    while (at < m_text.size()) {
        const void *found = memmem(text + at, m_text.size() - at, literal.data(), literal.size());
        if (!found)
            break;
        const std::size_t offset = std::size_t(static_cast<const char *>(found) - text);
        // The first row that starts after the find; the row before it holds the find. With rows at
        // 0, 40 and 85, a find at 60 gives the row at 85 and so index 1. The first row starts at
        // 0, so the subtraction cannot go below zero.
        const auto next = std::upper_bound(m_rows.cbegin(), m_rows.cend(), offset,
            [](std::size_t value, const Row &row) { return value < row.offset; });
        const std::uint32_t index = std::uint32_t(next - m_rows.cbegin()) - 1;
        int column = kColumns - 1;
        while (column > 0 && columnStart(m_rows[index], column) > offset)
            --column;
        if (test(index, column)) {
            rows.push_back(index);
            if (tooMany())
                return false;
            // This row is already counted, so the rest of its text is skipped.
            at = next == m_rows.cend() ? m_text.size() : next->offset;
        } else {
            // The test covered the whole column, so the search goes on after its separator. The
            // length cannot be kNull here, since a null column has no text for a find to start in.
            at = columnStart(m_rows[index], column) + m_rows[index].length[column] + 1;
        }
    }
    return true;
}

std::optional<QList<int>> GoodsSearchCopy::candidates(
    const QList<GoodsListQuery::ContainsTest> &tests, qsizetype limit) const
{
    // Each pattern once, with the columns it is tested on.
    std::vector<std::pair<std::string, unsigned>> patterns;
    for (const GoodsListQuery::ContainsTest &test : tests) {
        const std::string pattern = test.pattern.toStdString();
        const auto same = std::find_if(
            patterns.begin(), patterns.end(), [&](const auto &other) { return other.first == pattern; });
        // Positions 1 to 3 become bits 0 to 2. A text that differs from its half-width form gives
        // two patterns: the text with bits 1 and 2, the half-width form with all three.
        const unsigned column = 1u << (test.position - 1);
        if (same == patterns.end())
            patterns.emplace_back(pattern, column);
        else
            same->second |= column;
    }
    // The text and its half-width form, when they differ, are looked for side by side in a large copy.
    std::vector<std::vector<std::uint32_t>> found(patterns.size());
    std::vector<std::future<bool>> others;
    const std::size_t alongside = m_rows.size() >= 100000 ? patterns.size() : 1;
    for (std::size_t i = 1; i < alongside; ++i)
        others.push_back(std::async(std::launch::async,
            [&, i] { return rowsMatching(patterns[i].first, patterns[i].second, limit, found[i]); }));
    bool few = patterns.empty() || rowsMatching(patterns[0].first, patterns[0].second, limit, found[0]);
    for (std::size_t i = std::max<std::size_t>(alongside, 1); i < patterns.size() && few; ++i)
        few = rowsMatching(patterns[i].first, patterns[i].second, limit, found[i]);
    for (std::future<bool> &other : others)
        few = other.get() && few;
    if (!few)
        return std::nullopt;
    std::vector<std::uint32_t> rows;
    for (const std::vector<std::uint32_t> &some : found)
        rows.insert(rows.end(), some.cbegin(), some.cend());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Until here the limit was applied per pattern. With a limit of 1000, two patterns of 700 rows
    // each pass if they share 500 (900 rows) but not if they share 100 (1300).
    if (qsizetype(rows.size()) > limit)
        return std::nullopt;
    QList<int> sers;
    sers.reserve(qsizetype(rows.size()));
    for (const std::uint32_t index : rows)
        sers << m_rows[index].ser;
    // The rows were read without ORDER BY, so index order need not be SER order.
    std::sort(sers.begin(), sers.end());
    return sers;
}

qsizetype GoodsSearchCopy::bytes() const
{
    return qsizetype(sizeof(*this) + m_text.capacity() + m_rows.capacity() * sizeof(Row));
}
