/*
 * Takes SQL text apart without parsing it fully. SkipNonCode lets both ToPositional and
 * SplitSelect step over quoted text and comments, so marks and keywords inside them are ignored.
 * ToPositional copies the text and replaces parameter names with "?". SplitSelect finds the first
 * top-level WHERE, GROUP BY and ORDER BY and cuts the text at them; JoinSelect puts such parts
 * back together. IsQualifiedColumn checks a column name with a regular expression before it is put
 * into statement text.
 */
#include "platform/data/SqlText.h"

#include <QRegularExpression>

namespace vantora::data {

namespace {

bool IsWordChar(QChar c) {
    // Used to find word boundaries: in "MY_WHERE" the W follows '_', so it does not start a
    // keyword.
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Index just past the quoted text, comment or plain character at i.
qsizetype SkipNonCode(const QString& sql, qsizetype i) {
    const QChar c = sql[i];
    const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
    if (c == u'\'' || c == u'"' || c == u'`') {
        qsizetype j = i + 1;
        while (j < sql.size()) {
            if (sql[j] == c) {
                // A doubled quote stays inside, e.g. 'it''s' is one string.
                if (j + 1 < sql.size() && sql[j + 1] == c) {
                    j += 2;  // doubled quote inside
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        // An unclosed quote runs to the end of the text, so the rest is treated as quoted.
        return j;
    }
    if (c == u'-' && next == u'-') {
        const qsizetype end = sql.indexOf(u'\n', i);
        return end < 0 ? sql.size() : end + 1;
    }
    if (c == u'/' && next == u'*') {
        const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
        return end < 0 ? sql.size() : end + 2;
    }
    // Returning i unchanged is the signal for code; callers test skipped != i.
    return i;  // code
}

QString WordAt(const QString& sql, qsizetype i) {
    qsizetype j = i;
    while (j < sql.size() && IsWordChar(sql[j])) ++j;
    // Upper-cased for comparison; empty when i is not on a word character.
    return sql.mid(i, j - i).toUpper();
}

}  // namespace

PositionalSql ToPositional(const QString& sql) {
    PositionalSql out;
    out.text.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype skipped = SkipNonCode(sql, i);
        if (skipped != i) {
            out.text += sql.mid(i, skipped - i);
            i = skipped;
            continue;
        }
        const QChar c = sql[i];
        const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
        // Copied whole so that in "x::int" the second colon does not start a parameter.
        if (c == u':' && next == u':') {
            out.text += QStringLiteral("::");
            i += 2;
        } else if (c == u':' && (next.isLetter() || next == u'_')) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == u'_')) ++j;
            out.params.append(sql.mid(i + 1, j - i - 1));
            out.text += u'?';
            i = j;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

SelectParts SplitSelect(const QString& sql) {
    qsizetype wherePos = -1, whereBody = -1;
    qsizetype groupPos = -1, groupBody = -1;
    qsizetype orderPos = -1, orderBody = -1;
    bool compound = false;
    int depth = 0;
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype skipped = SkipNonCode(sql, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const QChar c = sql[i];
        // Depth counts parentheses, so keywords inside subqueries and function calls are ignored.
        if (c == u'(') ++depth;
        if (c == u')') --depth;
        // Skips a letter in the middle of a word, so only whole words are compared.
        if (depth != 0 || !c.isLetter() || (i > 0 && IsWordChar(sql[i - 1]))) {
            ++i;
            continue;
        }
        const QString word = WordAt(sql, i);
        const qsizetype after = i + word.size();
        // "GROUP BY" / "ORDER BY": the next word must be BY.
        auto byAfter = [&]() -> qsizetype {
            qsizetype j = after;
            while (j < sql.size() && sql[j].isSpace()) ++j;
            // j + 2 is just past "BY"; -1 rejects a GROUP or ORDER without BY.
            return WordAt(sql, j) == QLatin1String("BY") ? j + 2 : -1;
        };
        // Only the first top-level occurrence of each keyword is kept.
        if (word == QLatin1String("WHERE") && wherePos < 0) {
            wherePos = i;
            whereBody = after;
        } else if (word == QLatin1String("GROUP") && groupPos < 0 && byAfter() >= 0) {
            groupPos = i;
            groupBody = byAfter();
        } else if (word == QLatin1String("ORDER") && orderPos < 0 && byAfter() >= 0) {
            orderPos = i;
            orderBody = byAfter();
        } else if (word == QLatin1String("UNION") || word == QLatin1String("INTERSECT") ||
                   word == QLatin1String("EXCEPT")) {
            compound = true;
        }
        // Jumps past the whole word; c is a letter, so the word has at least one character.
        i = after;
    }

    SelectParts parts;
    if (compound) {
        parts.selectFrom = sql.trimmed();
        parts.compound = true;
        return parts;
    }
    // Each part ends where the next keyword found after its start begins, or at the end, so the
    // keywords may come in any order.
    auto endOf = [&](qsizetype from) {
        qsizetype end = sql.size();
        for (qsizetype p : {wherePos, groupPos, orderPos}) {
            if (p > from && p < end) end = p;
        }
        return end;
    };
    // E.g. "SELECT * FROM t WHERE a=1 ORDER BY b" gives selectFrom "SELECT * FROM t", where "a=1"
    // and orderBy "b".
    parts.selectFrom = sql.left(endOf(-1)).trimmed();
    if (wherePos >= 0) parts.where = sql.mid(whereBody, endOf(wherePos) - whereBody).trimmed();
    if (groupPos >= 0) parts.groupBy = sql.mid(groupBody, endOf(groupPos) - groupBody).trimmed();
    if (orderPos >= 0) parts.orderBy = sql.mid(orderBody, endOf(orderPos) - orderBody).trimmed();
    return parts;
}

QString JoinSelect(const SelectParts& parts) {
    QString sql = parts.selectFrom;
    // Empty parts are left out with their keywords, so a split followed by a join gives the same
    // clauses.
    if (!parts.where.isEmpty()) sql += QStringLiteral("\nWHERE ") + parts.where;
    if (!parts.groupBy.isEmpty()) sql += QStringLiteral("\nGROUP BY ") + parts.groupBy;
    if (!parts.orderBy.isEmpty()) sql += QStringLiteral("\nORDER BY ") + parts.orderBy;
    return sql;
}

bool IsQualifiedColumn(const QString& text) {
    // Static, so it is compiled once; e.g. "T.ID", "\"My Col\"" and "[x].y" match, while "T.ID; x"
    // does not.
    static const QRegularExpression re(QStringLiteral(
        R"(^(?:[A-Za-z_][A-Za-z0-9_$#]*|"[^"]+"|\[[^\]]+\])(?:\.(?:[A-Za-z_][A-Za-z0-9_$#]*|"[^"]+"|\[[^\]]+\]))*$)"));
    return re.match(text).hasMatch();
}

}  // namespace vantora::data
