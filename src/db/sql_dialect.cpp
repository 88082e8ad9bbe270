#include "db/sql_dialect.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>

#include "db/server_schema.h"

namespace sql_dialect {

namespace {

enum class Kind { Space, Word, Number, String, QuotedName, Symbol };

struct Token {
    Kind kind;
    QString text;
    int depth = 0;  // parentheses open before it
};
using Tokens = QList<Token>;

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

Tokens tokenize(const QString &sql) {
    Tokens tokens;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    int depth = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const qsizetype start = i;
        Kind kind;
        if (c.isSpace()) {
            while (i < n && sql.at(i).isSpace()) ++i;
            kind = Kind::Space;
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            while (i < n && sql.at(i) != u'\n') ++i;
            kind = Kind::Space;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            kind = Kind::Space;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            ++i;
            while (i < n) {
                if (sql.at(i) == close) {
                    if (close != u']' && i + 1 < n && sql.at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            kind = c == u'\'' ? Kind::String : Kind::QuotedName;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql.at(i + 1).isDigit())) {
            while (i < n && (sql.at(i).isLetterOrNumber() || sql.at(i) == u'.')) ++i;
            kind = Kind::Number;
        } else if (isWordChar(c)) {
            while (i < n && isWordChar(sql.at(i))) ++i;
            kind = Kind::Word;
        } else {
            static const QString twoCharacter[] = {QStringLiteral("!="), QStringLiteral("<>"),
                                                   QStringLiteral("<="), QStringLiteral(">="),
                                                   QStringLiteral("=="), QStringLiteral("||")};
            i += 1;
            for (const QString &symbol : twoCharacter) {
                if (sql.mid(start, 2) == symbol) {
                    i = start + 2;
                    break;
                }
            }
            kind = Kind::Symbol;
        }
        Token token{kind, sql.mid(start, i - start), depth};
        if (kind == Kind::Symbol && token.text == u'(') {
            ++depth;
        } else if (kind == Kind::Symbol && token.text == u')') {
            depth = std::max(0, depth - 1);
            token.depth = depth;
        }
        tokens << token;
    }
    return tokens;
}

QString joined(const Tokens &tokens, qsizetype from, qsizetype to) {
    QString text;
    for (qsizetype i = from; i < to; ++i) text += tokens.at(i).text;
    return text;
}

bool isWord(const Token &token, const char *word) {
    return token.kind == Kind::Word &&
           token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The next token after i that is not space; tokens.size() when none.
qsizetype nextSolid(const Tokens &tokens, qsizetype i) {
    for (++i; i < tokens.size(); ++i)
        if (tokens.at(i).kind != Kind::Space) return i;
    return tokens.size();
}

qsizetype previousSolid(const Tokens &tokens, qsizetype i) {
    for (--i; i >= 0; --i)
        if (tokens.at(i).kind != Kind::Space) return i;
    return -1;
}

const QSet<QString> &numberColumns() {
    static const QSet<QString> names = {
        QStringLiteral("年龄"),     QStringLiteral("体温"),   QStringLiteral("心率"),
        QStringLiteral("收缩压"),   QStringLiteral("舒张压"), QStringLiteral("呼吸"),
        QStringLiteral("血糖"),     QStringLiteral("西药费"), QStringLiteral("中药费"),
        QStringLiteral("检查费"),   QStringLiteral("治疗费"), QStringLiteral("合计"),
        QStringLiteral("实际入账"), QStringLiteral("欠费"),   QStringLiteral("价格"),
        QStringLiteral("出库量"),   QStringLiteral("金额"),   QStringLiteral("单价"),
        QStringLiteral("进价"),     QStringLiteral("数量"),   QStringLiteral("库存下限"),
        QStringLiteral("预警天数")};
    return names;
}


QString unquoted(const Token &token) {
    if (token.kind == Kind::QuotedName && token.text.size() >= 2)
        return token.text.mid(1, token.text.size() - 2);
    return token.text;
}

// The name of a column reference (x, t.x, "x"); empty when the range is
// anything else.
QString columnName(const Tokens &tokens, qsizetype from, qsizetype to) {
    QList<const Token *> solid;
    for (qsizetype i = from; i < to; ++i)
        if (tokens.at(i).kind != Kind::Space) solid << &tokens.at(i);
    auto name = [](const Token *t) { return t->kind == Kind::Word || t->kind == Kind::QuotedName; };
    if (solid.size() == 1 && name(solid[0])) return unquoted(*solid[0]);
    if (solid.size() == 3 && name(solid[0]) && solid[1]->text == u'.' && name(solid[2]))
        return unquoted(*solid[2]);
    return QString();
}

// Where the column that ends at token last begins: x, or t.x.
qsizetype columnStart(const Tokens &tokens, qsizetype last) {
    return last >= 2 && tokens.at(last - 1).text == u'.' ? last - 2 : last;
}

// True when the "=" at i assigns in an UPDATE's SET list ("set 体温 = '',
// 年龄 = 1"): a column after SET or a comma, and SET the nearest clause word
// before it within its parentheses.
bool assigns(const Tokens &tokens, qsizetype i) {
    const Token &op = tokens.at(i);
    if (op.kind != Kind::Symbol || !(op.text == u'=' || op.text == QLatin1String("==")))
        return false;
    const qsizetype column = columnStart(tokens, previousSolid(tokens, i));
    for (qsizetype k = previousSolid(tokens, column), first = k; k >= 0; --k) {
        const Token &t = tokens.at(k);
        if (k == first && !(isWord(t, "set") || t.text == u',')) return false;
        if (t.depth < op.depth || isWord(t, "where") || isWord(t, "from") ||
            isWord(t, "returning") || t.text == u';')
            return false;
        if (t.depth == op.depth && isWord(t, "set")) return true;
    }
    return false;
}

// "numbercolumn = ''" and the like; in a SET list "x = ''" assigns, and the
// server's empty number is NULL.
Tokens rewriteEmptyTextComparisons(const Tokens &tokens) {
    Tokens out = tokens;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const Token &op = out.at(i);
        if (op.kind != Kind::Symbol ||
            !(op.text == u'=' || op.text == QLatin1String("==") || op.text == QLatin1String("!=") ||
              op.text == QLatin1String("<>")))
            continue;
        const qsizetype left = previousSolid(out, i);
        const qsizetype right = nextSolid(out, i);
        if (left < 0 || right >= out.size()) continue;
        const bool equal = op.text == u'=' || op.text == QLatin1String("==");
        const QString test = equal ? QStringLiteral("is null") : QStringLiteral("is not null");
        if (out.at(right).kind == Kind::String && out.at(right).text == QLatin1String("''")) {
            // The column before the operator: x or t.x.
            const qsizetype start = columnStart(out, left);
            if (!isNumberColumn(columnName(out, start, left + 1))) continue;
            if (assigns(out, i)) {
                out[right].text = QStringLiteral("null");
                out[right].kind = Kind::Word;
                continue;
            }
            out[i].text = out.at(i - 1).kind == Kind::Space ? test : u' ' + test;
            out[i].kind = Kind::Word;
            out.remove(i + 1, right - i);
        } else if (out.at(left).kind == Kind::String && out.at(left).text == QLatin1String("''")) {
            qsizetype end = right + 1;
            if (end + 1 < out.size() && out.at(end).text == u'.') end += 2;
            if (!isNumberColumn(columnName(out, right, end))) continue;
            // '' = x  ->  x is null
            const Tokens column = out.mid(right, end - right);
            out.remove(left, end - left);
            Tokens replacement = column;
            replacement << Token{Kind::Space, QStringLiteral(" "), op.depth}
                        << Token{Kind::Word, test, op.depth};
            for (qsizetype k = 0; k < replacement.size(); ++k) out.insert(left + k, replacement[k]);
        }
    }
    return out;
}

QString trimmedText(const Tokens &tokens, qsizetype from, qsizetype to);

// A number column against a text that is no number ("收缩压 > 'abc'", an age
// typed in words): the file compares such a text as a text, above every
// number and above its empty text, and answers; the server cannot read the
// text as a number and refuses the whole query. The comparison becomes what
// the file finds: > >= = nothing, < <= != everything.
bool isNumberLiteral(const QString &text) {
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    return number.match(text).hasMatch();
}

Tokens rewriteWordsAgainstNumbers(const Tokens &input) {
    Tokens out = input;
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        const Token &op = out.at(i);
        if (op.kind != Kind::Symbol || assigns(out, i)) continue;
        const QString o = op.text;
        const bool nothing =
            o == u'>' || o == QLatin1String(">=") || o == u'=' || o == QLatin1String("==");
        const bool everything = o == u'<' || o == QLatin1String("<=") || o == QLatin1String("!=") ||
                                o == QLatin1String("<>");
        if (!nothing && !everything) continue;
        const qsizetype left = previousSolid(out, i);
        const qsizetype right = nextSolid(out, i);
        if (left < 0 || right >= out.size() || out.at(right).kind != Kind::String) continue;
        const QString literal = out.at(right).text.mid(1, out.at(right).text.size() - 2);
        if (literal.isEmpty() || isNumberLiteral(literal)) continue;
        const qsizetype start = columnStart(out, left);
        if (!isNumberColumn(columnName(out, start, left + 1))) continue;
        // Only the column against the text, not a part of a larger expression.
        const qsizetype before = previousSolid(out, start);
        if (before >= 0 && out.at(before).kind == Kind::Symbol &&
            !(out.at(before).text == u'(' || out.at(before).text == u','))
            continue;
        const qsizetype after = nextSolid(out, right);
        if (after < out.size() && out.at(after).kind == Kind::Symbol &&
            !(out.at(after).text == u')' || out.at(after).text == u',' ||
              out.at(after).text == u';'))
            continue;
        // Spaces around it where the text had none ("'abc'and").
        QString truth = everything ? QStringLiteral("true") : QStringLiteral("false");
        if (start > 0 && out.at(start - 1).kind != Kind::Space) truth.prepend(u' ');
        if (right + 1 < out.size() && out.at(right + 1).kind != Kind::Space) truth.append(u' ');
        const int depth = out.at(start).depth;
        out.remove(start, right + 1 - start);
        out.insert(start, Token{Kind::Word, truth, depth});
        i = start;
    }
    return out;
}

// Columns the file gives numeric or real affinity: there the empty text is
// greater than every number, so "体温 > 37" lists the visits without a
// temperature too. On the server the empty text is NULL, which "> 37" would
// leave out; "(体温 > 37 or 体温 is null)" lists the same visits.
bool emptySortsHigh(const QString &name) {
    static const QSet<QString> names = {
        QStringLiteral("年龄"),   QStringLiteral("体温"),   QStringLiteral("血糖"),
        QStringLiteral("收缩压"), QStringLiteral("舒张压"), QStringLiteral("欠费"),
        QStringLiteral("出库量"), QStringLiteral("数量"),   QStringLiteral("库存下限")};
    return names.contains(name);
}

Tokens rewriteGreaterThanEmpty(const Tokens &input) {
    Tokens out = input;
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        const Token &op = out.at(i);
        if (op.kind != Kind::Symbol || !(op.text == u'>' || op.text == QLatin1String(">=")))
            continue;
        const qsizetype left = previousSolid(out, i);
        const qsizetype right = nextSolid(out, i);
        if (left < 0 || right >= out.size()) continue;
        const qsizetype start = columnStart(out, left);
        const QString column = columnName(out, start, left + 1);
        if (!emptySortsHigh(column)) continue;
        // Only a column against one literal: "欠费 > 0", "年龄 >= '20'".
        qsizetype valueEnd = right + 1;
        if ((out.at(right).text == u'-' || out.at(right).text == u'+') && valueEnd < out.size() &&
            out.at(valueEnd).kind == Kind::Number)
            ++valueEnd;
        else if (out.at(right).kind != Kind::Number && out.at(right).kind != Kind::String)
            continue;
        // Not when the column is the right side of something before it
        // ("a + 体温 > 1") or a value after it continues the expression.
        const qsizetype before = previousSolid(out, start);
        if (before >= 0 && out.at(before).kind == Kind::Symbol &&
            !(out.at(before).text == u'(' || out.at(before).text == u','))
            continue;
        const qsizetype after = nextSolid(out, valueEnd - 1);
        if (after < out.size() && out.at(after).kind == Kind::Symbol &&
            !(out.at(after).text == u')' || out.at(after).text == u',' ||
              out.at(after).text == u';'))
            continue;
        const QString columnText = trimmedText(out, start, left + 1);
        const QString replacement = u'(' + trimmedText(out, start, valueEnd) +
                                    QStringLiteral(" or ") + columnText +
                                    QStringLiteral(" is null)");
        const int depth = out.at(start).depth;
        out.remove(start, valueEnd - start);
        out.insert(start, Token{Kind::Word, replacement, depth});
        i = start;
    }
    return out;
}

struct SelectItem {
    qsizetype from, to;  // the expression
    QString alias;
};

// The items of the select list of the query level the ORDER BY at orderAt
// belongs to. *compound is set when the level joins several selects (union):
// then only output names may be sorted on. *found is false for an ORDER BY
// inside a window or an aggregate call.
QList<SelectItem> selectList(const Tokens &tokens, qsizetype orderAt, bool *found, bool *compound) {
    const int depth = tokens.at(orderAt).depth;
    *found = false;
    *compound = false;
    qsizetype selectAt = -1;
    qsizetype i = orderAt - 1;
    for (; i >= 0; --i) {
        const Token &t = tokens.at(i);
        if (t.depth < depth) break;
        if (t.depth != depth) continue;
        if (isWord(t, "union") || isWord(t, "intersect") || isWord(t, "except")) *compound = true;
        if (isWord(t, "select") && selectAt < 0) selectAt = i;
    }
    if (selectAt < 0) return {};
    // A select in a parenthesis preceded by "over" or a function name would
    // have been passed above; this one is the query's.
    *found = true;
    QList<SelectItem> items;
    qsizetype start = nextSolid(tokens, selectAt);
    if (start < tokens.size() &&
        (isWord(tokens.at(start), "distinct") || isWord(tokens.at(start), "all")))
        start = nextSolid(tokens, start);
    qsizetype itemStart = start;
    auto finish = [&](qsizetype end) {
        SelectItem item{itemStart, end, QString()};
        qsizetype last = previousSolid(tokens, end);
        // The name nameResultColumns gave it is no part of its expression.
        if (last > itemStart && tokens.at(last).kind == Kind::QuotedName &&
            tokens.at(last).text.startsWith(QLatin1String(" as "))) {
            item.to = last;
            end = last;
            last = previousSolid(tokens, last);
        }
        const qsizetype before = previousSolid(tokens, last);
        if (last > itemStart && before >= itemStart && isWord(tokens.at(before), "as") &&
            (tokens.at(last).kind == Kind::Word || tokens.at(last).kind == Kind::QuotedName)) {
            item.alias = unquoted(tokens.at(last));
            item.to = before;
        }
        items << item;
    };
    for (qsizetype k = start; k < orderAt; ++k) {
        const Token &t = tokens.at(k);
        if (t.depth != depth) continue;
        if (t.text == u',') {
            finish(k);
            itemStart = k + 1;
        } else if (isWord(t, "from") || isWord(t, "where") || isWord(t, "group") ||
                   isWord(t, "order")) {
            finish(k);
            return items;
        }
    }
    finish(orderAt);
    return items;
}

bool isBlank(const Tokens &tokens, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i)
        if (tokens.at(i).kind != Kind::Space) return false;
    return true;
}

QString trimmedText(const Tokens &tokens, qsizetype from, qsizetype to) {
    return joined(tokens, from, to).trimmed();
}

// One sort key as the server needs it.
QString rewriteTerm(const Tokens &tokens, qsizetype from, qsizetype to,
                    const QList<SelectItem> &items, bool haveItems, bool compound) {
    // Peel the modifiers off the end: NULLS FIRST|LAST, ASC|DESC, COLLATE x.
    QList<qsizetype> solid;
    for (qsizetype i = from; i < to; ++i)
        if (tokens.at(i).kind != Kind::Space) solid << i;
    if (solid.isEmpty()) return joined(tokens, from, to);
    qsizetype exprEnd = to;
    QString nulls, direction;
    int n = int(solid.size());
    if (n >= 3 && isWord(tokens.at(solid[n - 2]), "nulls")) {
        nulls = trimmedText(tokens, solid[n - 2], solid[n - 1] + 1);
        exprEnd = solid[n - 2];
        n -= 2;
    }
    if (n >= 2 &&
        (isWord(tokens.at(solid[n - 1]), "asc") || isWord(tokens.at(solid[n - 1]), "desc"))) {
        direction = tokens.at(solid[n - 1]).text;
        exprEnd = solid[n - 1];
        n -= 1;
    }
    QString collation;
    if (n >= 3 && isWord(tokens.at(solid[n - 2]), "collate")) {
        exprEnd = solid[n - 2];
        n -= 2;  // the file's collations (nocase, binary) mean nothing here
    }
    const bool descending = direction.compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
    QString expression = trimmedText(tokens, from, exprEnd);
    const QString single = columnName(tokens, from, exprEnd);
    bool wrap = true;
    if (n == 1 && tokens.at(solid[0]).kind == Kind::Number) {
        const int position = tokens.at(solid[0]).text.toInt();
        if (haveItems && !compound && position >= 1 && position <= items.size()) {
            const SelectItem &item = items.at(position - 1);
            const QString itemText = trimmedText(tokens, item.from, item.to);
            if (itemText.endsWith(u'*')) {
                wrap = false;
            } else {
                expression = itemText;
            }
        } else {
            wrap = false;
        }
    } else if (!single.isEmpty() && n <= 3) {
        bool isAlias = false;
        if (haveItems) {
            for (const SelectItem &item : items) {
                if (!item.alias.isEmpty() && item.alias.compare(single, Qt::CaseInsensitive) == 0 &&
                    n == 1) {
                    isAlias = true;
                    if (compound)
                        wrap = false;
                    else
                        expression = trimmedText(tokens, item.from, item.to);
                    break;
                }
            }
        }
        // A key is never NULL: its order needs neither GB18030 bytes nor a
        // place for NULLs, and its index gives it.
        if (!isAlias && isTableKeyName(single))
            return expression + (direction.isEmpty() ? QString() : u' ' + direction) +
                   (nulls.isEmpty() ? QString() : u' ' + nulls);
        if (!isAlias && compound) wrap = false;
    } else if (compound) {
        wrap = false;
    }
    QString term = wrap ? QStringLiteral("clinic_order(") + expression + u')' : expression;
    if (!direction.isEmpty()) term += u' ' + direction;
    term += u' ' + (nulls.isEmpty() ? (descending ? QStringLiteral("nulls last")
                                                  : QStringLiteral("nulls first"))
                                    : nulls);
    return term;
}

Tokens rewriteOrderBy(const Tokens &input) {
    Tokens tokens = input;
    // From the last ORDER BY to the first, so that the places of those
    // before stay where they were.
    for (qsizetype at = tokens.size() - 1; at >= 0; --at) {
        if (!isWord(tokens.at(at), "order")) continue;
        const qsizetype by = nextSolid(tokens, at);
        if (by >= tokens.size() || !isWord(tokens.at(by), "by")) continue;
        const int depth = tokens.at(at).depth;
        qsizetype end = by + 1;
        for (; end < tokens.size(); ++end) {
            const Token &t = tokens.at(end);
            // The parenthesis that closes the clause's level counts one less.
            if (t.depth < depth) break;
            if (t.depth == depth &&
                (isWord(t, "limit") || isWord(t, "offset") || isWord(t, "rows") ||
                 isWord(t, "range") || isWord(t, "groups") || t.text == u';'))
                break;
        }
        bool found = false, compound = false;
        const QList<SelectItem> items = selectList(tokens, at, &found, &compound);
        QStringList terms;
        qsizetype termStart = by + 1;
        for (qsizetype k = by + 1; k <= end; ++k) {
            if (k == end || (tokens.at(k).depth == depth && tokens.at(k).text == u',')) {
                if (!isBlank(tokens, termStart, k))
                    terms << rewriteTerm(tokens, termStart, k, items, found, compound);
                termStart = k + 1;
            }
        }
        QString clause = QStringLiteral("order by ") + terms.join(QStringLiteral(", "));
        if (end > 0 && tokens.at(end - 1).kind == Kind::Space) clause += tokens.at(end - 1).text;
        Tokens replacement;
        for (Token t : tokenize(clause)) {
            t.depth += depth;
            replacement << t;
        }
        tokens.remove(at, end - at);
        for (qsizetype k = 0; k < replacement.size(); ++k) tokens.insert(at + k, replacement[k]);
    }
    return tokens;
}

const QSet<QString> &clauseWords() {
    static const QSet<QString> words = {
        QStringLiteral("where"),   QStringLiteral("group"),     QStringLiteral("order"),
        QStringLiteral("limit"),   QStringLiteral("offset"),    QStringLiteral("join"),
        QStringLiteral("left"),    QStringLiteral("right"),     QStringLiteral("inner"),
        QStringLiteral("outer"),   QStringLiteral("cross"),     QStringLiteral("full"),
        QStringLiteral("natural"), QStringLiteral("on"),        QStringLiteral("using"),
        QStringLiteral("union"),   QStringLiteral("intersect"), QStringLiteral("except"),
        QStringLiteral("having"),  QStringLiteral("window")};
    return words;
}

// A subquery in FROM needs a name on the server (PostgreSQL 15); the file
// takes it without one.
Tokens nameSubqueries(const Tokens &input) {
    Tokens tokens = input;
    int made = 0;
    for (qsizetype open = tokens.size() - 1; open >= 0; --open) {
        if (tokens.at(open).text != u'(' || tokens.at(open).kind != Kind::Symbol) continue;
        const qsizetype inside = nextSolid(tokens, open);
        if (inside >= tokens.size() || !isWord(tokens.at(inside), "select")) continue;
        const qsizetype before = previousSolid(tokens, open);
        if (before < 0 || !(isWord(tokens.at(before), "from") ||
                            isWord(tokens.at(before), "join") || tokens.at(before).text == u','))
            continue;
        // "," starts a subquery in FROM only when FROM came before it at
        // this level.
        const int depth = tokens.at(open).depth;
        if (tokens.at(before).text == u',') {
            bool inFrom = false;
            for (qsizetype k = before - 1; k >= 0; --k) {
                const Token &t = tokens.at(k);
                if (t.depth < depth) break;
                if (t.depth != depth) continue;
                if (isWord(t, "from")) {
                    inFrom = true;
                    break;
                }
                if (isWord(t, "select")) break;
            }
            if (!inFrom) continue;
        }
        qsizetype close = open + 1;
        while (close < tokens.size() &&
               !(tokens.at(close).depth == depth && tokens.at(close).text == u')'))
            ++close;
        if (close >= tokens.size()) continue;
        const qsizetype after = nextSolid(tokens, close);
        if (after < tokens.size()) {
            const Token &t = tokens.at(after);
            if (isWord(t, "as") || t.kind == Kind::QuotedName ||
                (t.kind == Kind::Word && !clauseWords().contains(t.text.toLower())))
                continue;
        }
        tokens.insert(
            close + 1,
            Token{Kind::Word, QStringLiteral(" as clinic_subquery_%1").arg(++made), depth});
    }
    return tokens;
}


// True when the file reads the visits of a condition through the index of
// their date, and so gives them in date order: a range of 日期 (not kept
// off the index by a unary +), and no equal key or patient that SQLite
// would rather look up.
bool readsByVisitDate(const Tokens &tokens, qsizetype where, qsizetype end) {
    bool dateRange = false;
    for (qsizetype i = where + 1; i < end; ++i) {
        const Token &t = tokens.at(i);
        if (isWord(t, "select")) return false;
        if (t.kind != Kind::Word && t.kind != Kind::QuotedName) continue;
        const QString name = unquoted(t);
        const qsizetype next = nextSolid(tokens, i);
        if (next >= end) continue;
        const QString op = tokens.at(next).text.toLower();
        if ((name.compare(QLatin1String("JZID"), Qt::CaseInsensitive) == 0 ||
             name == QStringLiteral("患者ID")) &&
            (op == u'=' || op == QLatin1String("==")))
            return false;
        if (name != QStringLiteral("日期")) continue;
        if (!(op == QLatin1String("between") || op == u'>' || op == QLatin1String(">=") ||
              op == u'<' || op == QLatin1String("<=")))
            continue;
        qsizetype before = previousSolid(tokens, i);
        if (before >= 0 && tokens.at(before).text == u'.')
            before = previousSolid(tokens, previousSolid(tokens, before));
        if (before < 0 || tokens.at(before).text != u'+') dateRange = true;
    }
    return dateRange;
}

// A select of one of the clinic's tables without an order of its own: the
// file gives its rows in key order (a table scan follows the key, an index
// keeps the key's order among equal values), the server in the order its
// rows happen to lie in, which changes whenever a row is written (a patient
// edited, a drug dispensed). "order by <key>" gives the file's order. Not
// for a select that joins, groups, sums or counts.
Tokens orderByTableKey(const Tokens &input) {
    static const QSet<QString> notAList = {
        QStringLiteral("order"),  QStringLiteral("group"),     QStringLiteral("having"),
        QStringLiteral("union"),  QStringLiteral("intersect"), QStringLiteral("except"),
        QStringLiteral("join"),   QStringLiteral("distinct"),  QStringLiteral("over"),
        QStringLiteral("window"), QStringLiteral("offset")};
    static const QSet<QString> aggregates = {QStringLiteral("count"),       QStringLiteral("sum"),
                                             QStringLiteral("total"),       QStringLiteral("avg"),
                                             QStringLiteral("min"),         QStringLiteral("max"),
                                             QStringLiteral("group_concat")};
    const qsizetype first = nextSolid(input, -1);
    if (first >= input.size() || !isWord(input.at(first), "select")) return input;
    qsizetype from = -1, end = input.size();
    for (qsizetype i = first + 1; i < input.size(); ++i) {
        const Token &t = input.at(i);
        // A sum anywhere among the result columns ("ifnull(max(JZID), 0)").
        if (from < 0 && t.kind == Kind::Word && aggregates.contains(t.text.toLower())) {
            const qsizetype next = nextSolid(input, i);
            if (next < input.size() && input.at(next).text == u'(') return input;
        }
        if (t.depth != 0) continue;
        if (t.kind == Kind::Word && notAList.contains(t.text.toLower())) return input;
        if (from < 0 && isWord(t, "from")) from = i;
        if (isWord(t, "limit") || t.text == u';') {
            end = i;
            break;
        }
    }
    if (from < 0) return input;
    // One table, perhaps with a name of its own, then nothing or a condition.
    const qsizetype table = nextSolid(input, from);
    if (table >= end || input.at(table).depth != 0) return input;
    const QString key = tableKeyColumn(unquoted(input.at(table)));
    if (key.isEmpty()) return input;
    qsizetype after = nextSolid(input, table);
    if (after < end && isWord(input.at(after), "as")) after = nextSolid(input, after);
    if (after < end && input.at(after).kind == Kind::Word && !isWord(input.at(after), "where") &&
        !clauseWords().contains(input.at(after).text.toLower()))
        after = nextSolid(input, after);
    if (after < end && !isWord(input.at(after), "where")) return input;
    Tokens tokens = input;
    qsizetype at = end;
    while (at > 0 && tokens.at(at - 1).kind == Kind::Space) --at;
    const QString order = key == QLatin1String("JZID") && readsByVisitDate(input, after, end)
                              ? QStringLiteral("日期 nulls first, JZID")
                              : key;
    tokens.insert(at, Token{Kind::Word, QStringLiteral(" order by ") + order, 0});
    return tokens;
}

// The file names a result column that is an expression by its text
// ("count(*)"); the server by a word of its own ("count"). The outermost
// select's expressions without a name get their text as their name.
Tokens nameResultColumns(const Tokens &input) {
    Tokens tokens = input;
    qsizetype selectAt = -1;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens.at(i).depth == 0 && isWord(tokens.at(i), "select")) {
            selectAt = i;
            break;
        }
    }
    if (selectAt < 0) return tokens;
    qsizetype start = nextSolid(tokens, selectAt);
    if (start < tokens.size() &&
        (isWord(tokens.at(start), "distinct") || isWord(tokens.at(start), "all")))
        start = nextSolid(tokens, start);
    QList<QPair<qsizetype, qsizetype>> items;
    qsizetype itemStart = start, k = start;
    for (; k < tokens.size(); ++k) {
        const Token &t = tokens.at(k);
        if (t.depth != 0) continue;
        if (t.text == u',') {
            items << qMakePair(itemStart, k);
            itemStart = k + 1;
        } else if (isWord(t, "from") || isWord(t, "where") || isWord(t, "group") ||
                   isWord(t, "order") || isWord(t, "limit") || isWord(t, "union") ||
                   t.text == u';') {
            break;
        }
    }
    items << qMakePair(itemStart, k);
    // From the last, so that the places of the others stay.
    for (qsizetype n = items.size() - 1; n >= 0; --n) {
        const auto [from, to] = items.at(n);
        const qsizetype last = previousSolid(tokens, to);
        if (last < from) continue;
        const qsizetype before = previousSolid(tokens, last);
        if (before >= from && isWord(tokens.at(before), "as")) continue;
        if (!columnName(tokens, from, last + 1).isEmpty()) continue;
        if (tokens.at(last).text == u'*') continue;
        QString text = trimmedText(tokens, from, last + 1);
        // The server keeps 63 bytes of a name: a longer text is not named.
        if (text.toUtf8().size() > 63) continue;
        text.replace(u'"', QStringLiteral("\"\""));
        tokens.insert(last + 1, Token{Kind::QuotedName, QStringLiteral(" as \"") + text + u'"', 0});
    }
    return tokens;
}

}  // namespace

bool isNumberColumn(const QString &name) {
    return numberColumns().contains(name);
}

namespace {

// A unary + before a column ("+日期 between ..."): in the file it keeps
// SQLite from reading that column's index, and gives the same value. The
// server has no + for texts, and plans on its own: the sign goes. A + between
// two operands stays.
Tokens dropUnaryPlus(const Tokens &input) {
    static const QSet<QString> before = {
        QStringLiteral("select"), QStringLiteral("where"),  QStringLiteral("and"),
        QStringLiteral("or"),     QStringLiteral("not"),    QStringLiteral("on"),
        QStringLiteral("when"),   QStringLiteral("then"),   QStringLiteral("else"),
        QStringLiteral("by"),     QStringLiteral("having"), QStringLiteral("between"),
        QStringLiteral("case"),   QStringLiteral("in")};
    Tokens out;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const Token &token = input.at(i);
        if (token.kind == Kind::Symbol && token.text == u'+') {
            const qsizetype previous = previousSolid(input, i);
            const qsizetype next = nextSolid(input, i);
            const bool operandBefore =
                previous >= 0 &&
                (input.at(previous).kind == Kind::Number ||
                 input.at(previous).kind == Kind::String ||
                 input.at(previous).kind == Kind::QuotedName ||
                 (input.at(previous).kind == Kind::Word &&
                  !before.contains(input.at(previous).text.toLower())) ||
                 (input.at(previous).kind == Kind::Symbol && input.at(previous).text == u')'));
            const bool nameAfter = next < input.size() && (input.at(next).kind == Kind::Word ||
                                                           input.at(next).kind == Kind::QuotedName);
            if (!operandBefore && nameAfter) continue;
        }
        out << token;
    }
    return out;
}

}  // namespace

QString toPostgres(const QString &sqliteSql, bool firstRowOnly) {
    Tokens tokens = nameSubqueries(rewriteOrderBy(
        rewriteGreaterThanEmpty(rewriteWordsAgainstNumbers(rewriteEmptyTextComparisons(
            nameResultColumns(dropUnaryPlus(orderByTableKey(tokenize(sqliteSql)))))))));
    QString sql = joined(tokens, 0, tokens.size()).trimmed();
    if (firstRowOnly) {
        bool limited = false;
        for (const Token &t : tokens)
            if (t.depth == 0 && isWord(t, "limit")) limited = true;
        while (sql.endsWith(u';')) sql.chop(1);
        if (!limited) sql += QStringLiteral(" limit 1");
    }
    return sql;
}

}  // namespace sql_dialect
