#pragma once

#include <QString>
#include <vector>

// One row of the passport nation-code table: a code as passports and codes carry it, and its
// ISO 3166-1 alpha-3 code.
struct NationCodeRow {
    const char *code;
    const char *alpha3;
};

// The table in its fixed order (generated from iso-codes by scripts/make-nation-codes).
const std::vector<NationCodeRow> &NationCodeTable();

// The alpha-3 code of a one-, two- or three-letter nation code: every row whose code equals the text
// exactly (case-sensitive) sets the result, the last match winning; a code without a row comes back
// unchanged.
QString ConvertNationCode(const QString &code);
