/*
 * Turns report expression text into a tree of ExprNode objects, evaluates that tree against an
 * ExpressionScope, and splits memo texts into literal parts and delimited expression parts.
 * Expression::Parse runs the recursive-descent Parser, whose levels from loosest to tightest are
 * or/xor, and, not, comparisons, + and -, * / div mod, unary signs and primaries. Every node goes
 * into one ExprProgram, which owns the nodes and which the Expression shares. Reading and
 * evaluation errors travel as ParseError and EvalError exceptions and are caught at the public
 * entry points, so callers see only an error text, a Notice on the scope and ok set to false.
 * Evaluation asks the scope for fields, variables, aggregates and the locale, and mixes numbers,
 * texts, booleans and dates by loose rules in Compare, Arithmetic and Logic. ParseText finds each
 * delimited expression, splits off an optional "#n", "#d" or "#b" format suffix and parses the
 * rest.
 */
#include "report/Expression.h"

#include <QRegularExpression>

#include <cctype>
#include <cmath>

namespace vantora::report {

// One node of a parsed expression. Which members matter depends on kind. args holds non-owning
// pointers to other nodes of the same ExprProgram, so they stay valid only while that program
// lives.
struct ExprNode {
    enum class Kind { Constant, Field, Name, Unary, Binary, Call, Aggregate, Array };
    Kind kind = Kind::Constant;
    QVariant constant;
    QString name;   // Field: data set; Name: identifier; Call: function (upper case)
    QString field;  // Field: field name
    QString op;  // Unary/Binary: "+", "-", "*", "/", "DIV", "MOD", "=", "<>", "<", ">", "<=", ">=",
                 // "AND", "OR", "XOR", "NOT"
    std::vector<const ExprNode*> args;
    // Filled only for Kind::Aggregate, by MakeCall; Expression::Aggregates hands out pointers to
    // this member.
    AggregateCall aggregate;
};

// Owns every node made while reading one text, together with that text and the reading error.
// Nodes are only ever appended, so pointers between nodes, and from Expression into them, stay
// stable.
struct ExprProgram {
    QString text;
    QString error;
    std::vector<std::unique_ptr<ExprNode>> nodes;
};

namespace {

// ---------------------------------------------------------------------------
// Reading

struct ParseError {
    QString message;
};

// Recursive-descent reader over one text. Each Parse method consumes what it recognises by moving
// pos_ and returns a node, or throws ParseError through Fail.
class Parser {
public:
    Parser(const QString& text, ExprProgram& program) : s_(text), program_(program) {}

    // Parses one whole expression. Any text left after the top-level expression, other than spaces
    // and comments, is an error, so "1 2" fails at "2".
    const ExprNode* ParseAll() {
        const ExprNode* node = ParseOr();
        SkipSpace();
        if (pos_ < s_.size()) Fail(QStringLiteral("unexpected '%1'").arg(s_.mid(pos_, 10)));
        return node;
    }

private:
    [[noreturn]] void Fail(const QString& message) { throw ParseError{message}; }

    // Each node is stored in program_.nodes as soon as it is made, so the program owns it even if
    // reading fails later.
    ExprNode* Make(ExprNode::Kind kind) {
        program_.nodes.push_back(std::make_unique<ExprNode>());
        program_.nodes.back()->kind = kind;
        return program_.nodes.back().get();
    }

    // Skips white space, "//" comments up to the end of the line, and "{...}" comments; an
    // unclosed "{" swallows the rest of the text.
    void SkipSpace() {
        while (pos_ < s_.size()) {
            if (s_[pos_].isSpace()) {
                ++pos_;
            } else if (s_.mid(pos_, 2) == QLatin1String("//")) {
                while (pos_ < s_.size() && s_[pos_] != QLatin1Char('\n')) ++pos_;
            } else if (s_[pos_] == QLatin1Char('{')) {
                const qsizetype end = s_.indexOf(QLatin1Char('}'), pos_);
                pos_ = end < 0 ? s_.size() : end + 1;
            } else {
                break;
            }
        }
    }

    // Returns a null QChar past the end, so lookahead checks need no separate bounds test.
    QChar Peek(qsizetype ahead = 0) const {
        return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : QChar();
    }

    // Matches symbol literally after skipping space, without looking at what follows it; callers
    // must therefore try longer symbols before their prefixes.
    bool Accept(const char* symbol) {
        SkipSpace();
        const QLatin1String sym(symbol);
        if (s_.mid(pos_, sym.size()) == sym) {
            pos_ += sym.size();
            return true;
        }
        return false;
    }

    static bool IsIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
    static bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    // A keyword operator ("and", "div") standing as a word of its own.
    bool AcceptWord(const char* word) {
        SkipSpace();
        const QLatin1String w(word);
        if (s_.mid(pos_, w.size()).compare(w, Qt::CaseInsensitive) != 0) return false;
        if (pos_ + w.size() < s_.size() && IsIdentChar(s_[pos_ + w.size()])) return false;
        pos_ += w.size();
        return true;
    }

    const ExprNode* Binary(const QString& op, const ExprNode* a, const ExprNode* b) {
        ExprNode* n = Make(ExprNode::Kind::Binary);
        n->op = op;
        n->args = {a, b};
        return n;
    }

    // This is the top level and the entry for every parenthesised or argument sub-expression, so
    // depth_ counts their nesting. The loop makes or and xor left-associative at equal precedence:
    // "a or b xor c" is (a or b) xor c.
    const ExprNode* ParseOr() {
        // Nesting deep enough to exhaust the stack is no expression anyone writes.
        if (++depth_ > 200) Fail(QStringLiteral("the expression is nested too deeply"));
        const ExprNode* left = ParseAnd();
        for (;;) {
            if (AcceptWord("or"))
                left = Binary(QStringLiteral("OR"), left, ParseAnd());
            else if (AcceptWord("xor"))
                left = Binary(QStringLiteral("XOR"), left, ParseAnd());
            else
                break;
        }
        --depth_;
        return left;
    }

    // and binds tighter than or, so "a or b and c" reads as a or (b and c).
    const ExprNode* ParseAnd() {
        const ExprNode* left = ParseNot();
        while (AcceptWord("and")) left = Binary(QStringLiteral("AND"), left, ParseNot());
        return left;
    }

    // not sits above the comparisons, so "not a = b" means not (a = b). It recurses for "not not
    // x", counting each level in unaryDepth_ like the unary signs.
    const ExprNode* ParseNot() {
        if (AcceptWord("not")) {
            if (++unaryDepth_ > 200) Fail(QStringLiteral("the expression is nested too deeply"));
            ExprNode* n = Make(ExprNode::Kind::Unary);
            n->op = QStringLiteral("NOT");
            n->args = {ParseNot()};
            --unaryDepth_;
            return n;
        }
        return ParseCompare();
    }

    // Operators are tried longest first, so "<>" and "<=" are not taken as "<". "==" and "!=" are
    // stored as "=" and "<>", so the evaluator handles one spelling of each. A "<" here, after an
    // operand, is a comparison; at the start of an operand ParsePrimary takes it as a reference.
    // Comparisons chain left to right: "a < b < c" compares the result of a < b with c.
    const ExprNode* ParseCompare() {
        const ExprNode* left = ParseAdd();
        for (;;) {
            static const char* const ops[] = {"<>", "<=", ">=", "==", "!=", "=", "<", ">"};
            const char* found = nullptr;
            for (const char* op : ops) {
                if (Accept(op)) {
                    found = op;
                    break;
                }
            }
            if (!found) return left;
            QString op = QString::fromLatin1(found);
            if (op == QLatin1String("==")) op = QStringLiteral("=");
            if (op == QLatin1String("!=")) op = QStringLiteral("<>");
            left = Binary(op, left, ParseAdd());
        }
    }

    // Left-associative: "5 - 2 - 1" is (5 - 2) - 1 = 2.
    const ExprNode* ParseAdd() {
        const ExprNode* left = ParseMul();
        for (;;) {
            if (Accept("+"))
                left = Binary(QStringLiteral("+"), left, ParseMul());
            else if (Accept("-"))
                left = Binary(QStringLiteral("-"), left, ParseMul());
            else
                return left;
        }
    }

    // "/" is a plain operator symbol, while div and mod are matched as whole words and evaluated
    // as whole-number operators.
    const ExprNode* ParseMul() {
        const ExprNode* left = ParseUnary();
        for (;;) {
            if (Accept("*"))
                left = Binary(QStringLiteral("*"), left, ParseUnary());
            else if (Accept("/"))
                left = Binary(QStringLiteral("/"), left, ParseUnary());
            else if (AcceptWord("div"))
                left = Binary(QStringLiteral("DIV"), left, ParseUnary());
            else if (AcceptWord("mod"))
                left = Binary(QStringLiteral("MOD"), left, ParseUnary());
            else
                return left;
        }
    }

    // Wraps each unary level, so that a long run of signs such as "- - - x" is bounded by
    // unaryDepth_ before it can exhaust the stack.
    const ExprNode* ParseUnary() {
        if (++unaryDepth_ > 200) Fail(QStringLiteral("the expression is nested too deeply"));
        const ExprNode* node = ParseUnaryInner();
        --unaryDepth_;
        return node;
    }

    // A leading "+" adds no node. A "-" becomes a Unary node over the next unary operand, so "-2 *
    // 3" negates 2 before multiplying.
    const ExprNode* ParseUnaryInner() {
        if (Accept("-")) {
            ExprNode* n = Make(ExprNode::Kind::Unary);
            n->op = QStringLiteral("-");
            n->args = {ParseUnary()};
            return n;
        }
        if (Accept("+")) return ParseUnary();
        return ParsePrimary();
    }

    const ExprNode* Constant(const QVariant& value) {
        ExprNode* n = Make(ExprNode::Kind::Constant);
        n->constant = value;
        return n;
    }

    // '...' strings with '' for a quote, joined with #13 character codes.
    const ExprNode* ParseString() {
        // Consecutive pieces join into one constant with no operator between them. Inside quotes,
        // a doubled quote gives one quote: 'It''s' reads as It's.
        QString text;
        for (;;) {
            if (Peek() == QLatin1Char('\'')) {
                ++pos_;
                for (;;) {
                    if (pos_ >= s_.size()) Fail(QStringLiteral("a text without its closing quote"));
                    if (s_[pos_] == QLatin1Char('\'')) {
                        if (Peek(1) == QLatin1Char('\'')) {
                            text += QLatin1Char('\'');
                            pos_ += 2;
                            continue;
                        }
                        ++pos_;
                        break;
                    }
                    text += s_[pos_++];
                }
            } else if (Peek() == QLatin1Char('#') &&
                       (Peek(1).isDigit() || Peek(1) == QLatin1Char('$'))) {
                // "#" followed by digits is a decimal character code and "#$" a hexadecimal one;
                // the char16_t cast keeps only the low 16 bits of the code.
                ++pos_;
                int base = 10;
                if (Peek() == QLatin1Char('$')) {
                    base = 16;
                    ++pos_;
                }
                const qsizetype start = pos_;
                while (pos_ < s_.size() &&
                       (base == 16 ? isxdigit(s_[pos_].toLatin1()) : s_[pos_].isDigit()))
                    ++pos_;
                text += QChar(char16_t(s_.mid(start, pos_ - start).toUInt(nullptr, base)));
            } else {
                // Stops at the first character that starts neither a quoted piece nor a code, and
                // leaves that character for the caller.
                return Constant(text);
            }
        }
    }

    // A "$" introduces a hexadecimal whole number. Decimal text without a fraction or exponent
    // becomes a qlonglong. Text with either, or with too many digits for qlonglong, becomes a
    // double. So "12" is whole, while "12.0" and "1e3" are real.
    const ExprNode* ParseNumber() {
        const qsizetype start = pos_;
        if (Peek() == QLatin1Char('$')) {
            ++pos_;
            while (pos_ < s_.size() && isxdigit(s_[pos_].toLatin1())) ++pos_;
            return Constant(qlonglong(s_.mid(start + 1, pos_ - start - 1).toLongLong(nullptr, 16)));
        }
        while (Peek().isDigit()) ++pos_;
        bool real = false;
        // A dot counts only when a digit follows it, so "12." leaves the dot unread.
        if (Peek() == QLatin1Char('.') && Peek(1).isDigit()) {
            real = true;
            ++pos_;
            while (Peek().isDigit()) ++pos_;
        }
        if ((Peek() == QLatin1Char('e') || Peek() == QLatin1Char('E')) &&
            (Peek(1).isDigit() ||
             ((Peek(1) == QLatin1Char('+') || Peek(1) == QLatin1Char('-')) && Peek(2).isDigit()))) {
            real = true;
            // Skips the "e" and the digit or sign after it; any remaining exponent digits follow
            // in the loop.
            pos_ += 2;
            while (Peek().isDigit()) ++pos_;
        }
        const QString text = s_.mid(start, pos_ - start);
        if (!real) {
            bool ok = false;
            const qlonglong n = text.toLongLong(&ok);
            if (ok) return Constant(n);
        }
        return Constant(text.toDouble());
    }

    // The data-set name is trimmed, but the field is kept exactly as written between the quotes.
    const ExprNode* FieldNode(const QString& dataSet, const QString& field) {
        ExprNode* n = Make(ExprNode::Kind::Field);
        n->name = dataSet.trimmed();
        n->field = field;
        return n;
    }

    const ExprNode* NameNode(const QString& name) {
        ExprNode* n = Make(ExprNode::Kind::Name);
        n->name = name.trimmed();
        return n;
    }

    // <DataSet."FIELD"> or <Variable>.
    const ExprNode* ParseReference() {
        ++pos_;  // '<'
        const qsizetype start = pos_;
        bool inQuote = false;
        // A '>' inside double quotes does not end the reference, so a field name may contain one.
        while (pos_ < s_.size() && (inQuote || s_[pos_] != QLatin1Char('>'))) {
            if (s_[pos_] == QLatin1Char('"')) inQuote = !inQuote;
            ++pos_;
        }
        if (pos_ >= s_.size()) Fail(QStringLiteral("a reference without its closing '>'"));
        const QString inner = s_.mid(start, pos_ - start);
        ++pos_;
        // Worked example: the inner text Orders."Total" has 14 characters, with ." at index 6. The
        // data set is left(6), "Orders", and the field is mid(8, 14 - 6 - 3 = 5), "Total".
        // Requiring quote > 0 means an empty data-set name falls through to a variable name.
        const qsizetype quote = inner.indexOf(QLatin1String(".\""));
        if (quote > 0 && inner.endsWith(QLatin1Char('"')))
            return FieldNode(inner.left(quote), inner.mid(quote + 2, inner.size() - quote - 3));
        if (inner.trimmed().isEmpty()) Fail(QStringLiteral("an empty reference"));
        return NameNode(inner);
    }

    // Returns an empty list when the closing symbol comes first, so "f()" and "[]" have no
    // arguments. Otherwise it reads comma-separated full expressions until the close.
    std::vector<const ExprNode*> ParseArguments(const char* close) {
        std::vector<const ExprNode*> args;
        if (Accept(close)) return args;
        for (;;) {
            args.push_back(ParseOr());
            if (Accept(",")) continue;
            if (Accept(close)) return args;
            Fail(QStringLiteral("'%1' expected").arg(QLatin1String(close)));
        }
    }

    // Aggregate names become Aggregate nodes; everything else becomes a Call node named in upper
    // case, and whether that function exists is checked only during evaluation.
    const ExprNode* MakeCall(const QString& name, std::vector<const ExprNode*> args) {
        const QString upper = name.toUpper();
        // The index into this list is cast to AggregateCall::Func below, so this order must match
        // that enumeration's order.
        static const QStringList aggregates = {QStringLiteral("SUM"), QStringLiteral("COUNT"),
                                               QStringLiteral("MIN"), QStringLiteral("MAX"),
                                               QStringLiteral("AVG")};
        const qsizetype agg = aggregates.indexOf(upper);
        // MIN(a, b) / MAX(a, b) over two values rather than a band are plain functions.
        const bool plainMinMax = (upper == QLatin1String("MIN") || upper == QLatin1String("MAX")) &&
                                 args.size() == 2 && args[1]->kind != ExprNode::Kind::Name;
        // A second argument that is a bare name is taken as a band. So MIN(<a>, <b>) is the plain
        // function, while MIN(<a>, Band1) is an aggregate over Band1.
        if (agg >= 0 && !plainMinMax) {
            ExprNode* n = Make(ExprNode::Kind::Aggregate);
            n->name = upper;
            AggregateCall& call = n->aggregate;
            call.func = AggregateCall::Func(int(agg));
            size_t next = 0;
            // COUNT takes no value, so its first argument, if any, is the band. SUM(<x>, Band1, 1)
            // gives argument <x>, band Band1 and flags 1; COUNT(Band1) gives only the band.
            if (call.func != AggregateCall::Func::Count) {
                if (args.empty()) Fail(QStringLiteral("%1 needs a value").arg(upper));
                call.argument = args[next++];
            }
            if (next < args.size()) {
                const ExprNode* band = args[next++];
                // The band may be written as a bare name or as a quoted text.
                if (band->kind == ExprNode::Kind::Name)
                    call.band = band->name;
                else if (band->kind == ExprNode::Kind::Constant &&
                         band->constant.typeId() == QMetaType::QString)
                    call.band = band->constant.toString();
                else
                    Fail(QStringLiteral("%1 needs a band name").arg(upper));
            }
            if (next < args.size()) {
                const ExprNode* flags = args[next++];
                if (flags->kind != ExprNode::Kind::Constant)
                    Fail(QStringLiteral("%1 needs constant flags").arg(upper));
                call.flags = flags->constant.toInt();
            }
            if (next < args.size()) Fail(QStringLiteral("too many arguments of %1").arg(upper));
            // The arguments are also kept on the node, but evaluation of an Aggregate node passes
            // only n.aggregate to the scope.
            n->args = std::move(args);
            return n;
        }
        ExprNode* n = Make(ExprNode::Kind::Call);
        n->name = upper;
        n->args = std::move(args);
        return n;
    }

    // Chooses how to read an operand from its first character.
    const ExprNode* ParsePrimary() {
        SkipSpace();
        if (pos_ >= s_.size()) Fail(QStringLiteral("the expression ends too early"));
        const QChar c = s_[pos_];
        if (c == QLatin1Char('(')) {
            ++pos_;
            // Parentheses return to ParseOr, the level whose nesting depth_ counts.
            const ExprNode* inner = ParseOr();
            if (!Accept(")")) Fail(QStringLiteral("')' expected"));
            return inner;
        }
        if (c == QLatin1Char('[')) {
            ++pos_;
            ExprNode* n = Make(ExprNode::Kind::Array);
            n->args = ParseArguments("]");
            return n;
        }
        if (c == QLatin1Char('\'') ||
            (c == QLatin1Char('#') && (Peek(1).isDigit() || Peek(1) == QLatin1Char('$'))))
            return ParseString();
        if (c == QLatin1Char('"')) {  // lenient: a double-quoted text
            // This form has no doubled-quote escape; the text ends at the next double quote.
            const qsizetype end = s_.indexOf(QLatin1Char('"'), pos_ + 1);
            if (end < 0) Fail(QStringLiteral("a text without its closing quote"));
            const QString text = s_.mid(pos_ + 1, end - pos_ - 1);
            pos_ = end + 1;
            return Constant(text);
        }
        // A "$" starts a hexadecimal number, never a name.
        if (c.isDigit() || c == QLatin1Char('$')) return ParseNumber();
        if (c == QLatin1Char('<')) return ParseReference();
        // An identifier may end in "#" when no digit or "$" follows, so "Page#" is one name, while
        // "x#13" stops before "#13".
        if (IsIdentStart(c)) {
            const qsizetype start = pos_;
            while (pos_ < s_.size() && IsIdentChar(s_[pos_])) ++pos_;
            // Page#, Line#, TotalPages#
            if (Peek() == QLatin1Char('#') && !Peek(1).isDigit() && Peek(1) != QLatin1Char('$'))
                ++pos_;
            const QString name = s_.mid(start, pos_ - start);
            // DataSet."Field" written without angle brackets is also read as a field reference.
            if (Peek() == QLatin1Char('.') && Peek(1) == QLatin1Char('"')) {
                const qsizetype end = s_.indexOf(QLatin1Char('"'), pos_ + 2);
                if (end < 0) Fail(QStringLiteral("a field name without its closing quote"));
                const QString field = s_.mid(pos_ + 2, end - pos_ - 2);
                pos_ = end + 1;
                return FieldNode(name, field);
            }
            // Name.Property is rejected explicitly. The message shows the property up to its first
            // non-word character.
            if (Peek() == QLatin1Char('.') && IsIdentStart(Peek(1))) {
                Fail(QStringLiteral("object properties such as %1.%2 are not supported")
                         .arg(name, s_.mid(pos_ + 1).section(
                                        QRegularExpression(QStringLiteral("[^\\w]")), 0, 0)));
            }
            // true, false, null and nil are keywords in any letter case; null and nil give an
            // invalid QVariant.
            const QString lower = name.toLower();
            if (lower == QLatin1String("true")) return Constant(true);
            if (lower == QLatin1String("false")) return Constant(false);
            if (lower == QLatin1String("null") || lower == QLatin1String("nil"))
                return Constant(QVariant());
            // A name directly followed by "(" is a call. Otherwise it becomes a name that is
            // looked up in the scope at evaluation.
            if (Accept("(")) return MakeCall(name, ParseArguments(")"));
            return NameNode(name);
        }
        Fail(QStringLiteral("unexpected '%1'").arg(c));
    }

    // s_ refers to the caller's string, which must outlive the parser; Expression::Parse passes
    // the text stored in the program.
    const QString& s_;
    qsizetype pos_ = 0;
    // depth_ counts ParseOr levels and unaryDepth_ counts unary and not levels. Each is capped at
    // 200, so deep nesting ends in a ParseError instead of a stack overflow.
    int depth_ = 0;
    int unaryDepth_ = 0;
    ExprProgram& program_;
};

// ---------------------------------------------------------------------------
// Evaluating

struct EvalError {
    QString message;
};

[[noreturn]] void Throw(const QString& message) {
    throw EvalError{message};
}

// Only the integer types listed count. Bool is handled separately by the callers that accept it.
bool IsIntegral(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            return true;
        default:
            return false;
    }
}

// Both an invalid QVariant and a typed null value count as null.
bool IsNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}
bool IsText(const QVariant& v) {
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar;
}

// True only for a text that, once trimmed, is non-empty and accepted by ToNumber; the converted
// value goes to *out.
bool NumericText(const QVariant& v, double* out) {
    if (!IsText(v)) return false;
    const QString text = v.toString().trimmed();
    if (text.isEmpty()) return false;
    bool ok = false;
    *out = ToNumber(text, &ok);
    return ok;
}

// Null counts as 0. Anything ToNumber rejects throws EvalError.
double Num(const QVariant& v) {
    if (IsNull(v)) return 0;
    bool ok = false;
    const double d = ToNumber(v, &ok);
    if (!ok) Throw(QStringLiteral("'%1' is not a number").arg(v.toString()));
    return d;
}

qlonglong Int(const QVariant& v) {
    if (IsIntegral(v) || v.typeId() == QMetaType::Bool) return v.toLongLong();
    const double d = Num(v);
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
        Throw(QStringLiteral("the number is too large"));
    return qlonglong(std::nearbyint(d));
}

// Null is false, and numbers are true when non-zero. A text is true when it is numeric and
// non-zero, or when it reads "true" in any case, so 'yes' is false.
bool Truth(const QVariant& v) {
    if (IsNull(v)) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (IsNumber(v)) return v.toDouble() != 0;
    const QString text = v.toString().trimmed();
    double d = 0;
    if (NumericText(v, &d)) return d != 0;
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// A date result keeps the kind of date it came from.
QVariant DateResult(const QVariant& like, double days) {
    // If the source value was a QDate and the result falls at midnight, it stays a QDate. If the
    // source was a QTime and the result's date is 1899-12-30, it stays a QTime. Otherwise the
    // result is a QDateTime.
    const QDateTime dt = FromDelphiDateTime(days);
    if (like.typeId() == QMetaType::QDate && dt.time() == QTime(0, 0)) return dt.date();
    if (like.typeId() == QMetaType::QTime && dt.date() == QDate(1899, 12, 30)) return dt.time();
    return dt;
}

// Nulls are first replaced by an empty text when the other side is text, and by 0 otherwise, so
// null = '' and null = 0 both hold. Values compare as numbers when both are numbers, dates or
// numeric texts, but not when both are texts. Two texts are compared as strings through ValueText
// even when they hold numbers, while '10' against 9 compares 10 with 9.
int Compare(const QVariant& a0, const QVariant& b0, const QLocale& locale) {
    QVariant a = a0, b = b0;
    if (IsNull(a) && IsNull(b)) return 0;
    if (IsNull(a)) a = IsText(b) ? QVariant(QString()) : QVariant(0);
    if (IsNull(b)) b = IsText(a) ? QVariant(QString()) : QVariant(0);
    double x = 0, y = 0;
    const bool an = IsNumber(a) || IsDateTimeValue(a) || NumericText(a, &x);
    const bool bn = IsNumber(b) || IsDateTimeValue(b) || NumericText(b, &y);
    if (an && bn && !(IsText(a) && IsText(b))) {
        x = ToNumber(a);
        y = ToNumber(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // The string comparison uses QString's ordering by code units; the locale only affects how
    // ValueText renders the values.
    const QString s = ValueText(a, locale), t = ValueText(b, locale);
    return s < t ? -1 : (s > t ? 1 : 0);
}

// "+" joins its operands as text unless it pairs a numeric text with a number: 'a' + 1 and '1' +
// '2' give text, while '2' + 3 goes on to numeric addition. Two nulls added give null. Otherwise,
// for every operator, a null operand counts as 0.
QVariant Arithmetic(const QString& op, QVariant a, QVariant b, const QLocale& locale) {
    if (op == QLatin1String("+")) {
        if (IsText(a) || IsText(b)) {
            double x = 0, y = 0;
            const bool numericPair = (IsText(a) ? NumericText(a, &x) : IsNumber(a)) &&
                                     (IsText(b) ? NumericText(b, &y) : IsNumber(b)) &&
                                     !(IsText(a) && IsText(b));
            if (!numericPair) return ValueText(a, locale) + ValueText(b, locale);
        }
        if (IsNull(a) && IsNull(b)) return QVariant();
    }
    if (IsNull(a)) a = 0;
    if (IsNull(b)) b = 0;
    const bool aDate = IsDateTimeValue(a), bDate = IsDateTimeValue(b);
    // A date plus a number, in either order, gives a date, and a date minus a number gives a date.
    // A date minus a date gives the plain difference of their ToNumber values.
    if (op == QLatin1String("+") && (aDate || bDate) && !(aDate && bDate))
        return DateResult(aDate ? a : b, ToNumber(a) + ToNumber(b));
    if (op == QLatin1String("-") && aDate && !bDate) return DateResult(a, ToNumber(a) - Num(b));
    if (op == QLatin1String("-") && aDate && bDate) return ToNumber(a) - ToNumber(b);
    // +, - and * stay qlonglong only when both sides are whole numbers or booleans; otherwise they
    // are done in double.
    const bool integral = (IsIntegral(a) || a.typeId() == QMetaType::Bool) &&
                          (IsIntegral(b) || b.typeId() == QMetaType::Bool);
    // div and mod round each side with Int and then truncate toward zero as C++ does: 7 div 2 = 3
    // and -7 mod 2 = -1.
    if (op == QLatin1String("DIV") || op == QLatin1String("MOD")) {
        const qlonglong y = Int(b);
        if (y == 0) Throw(QStringLiteral("division by zero"));
        return op == QLatin1String("DIV") ? Int(a) / y : Int(a) % y;
    }
    const double x = Num(a), y = Num(b);
    // "/" is always real division, so 7 / 2 = 3.5. A zero divisor throws instead of giving
    // infinity.
    if (op == QLatin1String("/")) {
        if (y == 0) Throw(QStringLiteral("division by zero"));
        return x / y;
    }
    if (integral) {
        const qlonglong i = a.toLongLong(), j = b.toLongLong();
        if (op == QLatin1String("+")) return i + j;
        if (op == QLatin1String("-")) return i - j;
        if (op == QLatin1String("*")) return i * j;
    }
    if (op == QLatin1String("+")) return x + y;
    if (op == QLatin1String("-")) return x - y;
    return x * y;
}

// Two whole numbers combine bitwise, so 6 and 3 gives 2; any other pair is reduced to booleans
// with Truth.
QVariant Logic(const QString& op, const QVariant& a, const QVariant& b) {
    if (IsIntegral(a) && IsIntegral(b)) {
        const qlonglong x = a.toLongLong(), y = b.toLongLong();
        if (op == QLatin1String("AND")) return x & y;
        if (op == QLatin1String("OR")) return x | y;
        return x ^ y;
    }
    const bool x = Truth(a), y = Truth(b);
    if (op == QLatin1String("AND")) return x && y;
    if (op == QLatin1String("OR")) return x || y;
    return x != y;
}

QString Str(const QVariant& v, const QLocale& locale) {
    return ValueText(v, locale);
}

// Walks a node tree recursively against one scope, reading the scope's locale once at
// construction.
class Evaluator {
public:
    explicit Evaluator(ExpressionScope& scope) : scope_(scope), locale_(scope.Locale()) {}

    QVariant Eval(const ExprNode& n) {
        switch (n.kind) {
            case ExprNode::Kind::Constant:
                return n.constant;
            case ExprNode::Kind::Field:
                return scope_.Field(n.name, n.field);
            // A bare name is looked up first as a scope variable. Failing that, NOW, DATE and TIME
            // may be written without parentheses; anything else is an error.
            case ExprNode::Kind::Name: {
                QVariant value;
                if (scope_.Variable(n.name, &value)) return value;
                if (IsFunction(n.name.toUpper())) return Call(n.name.toUpper(), {});
                Throw(QStringLiteral("unknown name '%1'").arg(n.name));
            }
            case ExprNode::Kind::Aggregate:
                return scope_.Aggregate(n.aggregate);
            case ExprNode::Kind::Array: {
                QVariantList list;
                for (const ExprNode* a : n.args) list << Eval(*a);
                return list;
            }
            case ExprNode::Kind::Unary: {
                const QVariant v = Eval(*n.args[0]);
                if (n.op == QLatin1String("NOT")) {
                    // not on a whole number is bitwise, so not 0 gives -1.
                    if (IsIntegral(v)) return ~v.toLongLong();
                    return !Truth(v);
                }
                // Negating null leaves null, and whole numbers stay whole.
                if (IsNull(v)) return QVariant();
                if (IsIntegral(v)) return -v.toLongLong();
                return -Num(v);
            }
            case ExprNode::Kind::Binary: {
                // Both operands are always evaluated, so and/or do not short-circuit: an error on
                // the right fails the whole expression even when the left side decides the result.
                const QVariant a = Eval(*n.args[0]);
                const QVariant b = Eval(*n.args[1]);
                if (n.op == QLatin1String("AND") || n.op == QLatin1String("OR") ||
                    n.op == QLatin1String("XOR"))
                    return Logic(n.op, a, b);
                if (n.op == QLatin1String("=")) return Compare(a, b, locale_) == 0;
                if (n.op == QLatin1String("<>")) return Compare(a, b, locale_) != 0;
                if (n.op == QLatin1String("<")) return Compare(a, b, locale_) < 0;
                if (n.op == QLatin1String(">")) return Compare(a, b, locale_) > 0;
                if (n.op == QLatin1String("<=")) return Compare(a, b, locale_) <= 0;
                if (n.op == QLatin1String(">=")) return Compare(a, b, locale_) >= 0;
                return Arithmetic(n.op, a, b, locale_);
            }
            case ExprNode::Kind::Call:
                // IIF evaluates only the chosen branch, so the other branch may hold an expression
                // that would fail.
                if (n.name == QLatin1String("IIF")) {
                    if (n.args.size() != 3) Throw(QStringLiteral("IIF needs three arguments"));
                    return Truth(Eval(*n.args[0])) ? Eval(*n.args[1]) : Eval(*n.args[2]);
                }
                {
                    QVariantList args;
                    for (const ExprNode* a : n.args) args << Eval(*a);
                    return Call(n.name, args);
                }
        }
        return {};
    }

private:
    // The functions that may also be called as bare names.
    static bool IsFunction(const QString& name) {
        return name == QLatin1String("NOW") || name == QLatin1String("DATE") ||
               name == QLatin1String("TIME");
    }

    // A missing argument throws; Call never reads extra arguments.
    QVariant Arg(const QVariantList& args, int i, const QString& name) {
        if (i >= args.size()) Throw(QStringLiteral("%1 needs more arguments").arg(name));
        return args[i];
    }

    // A null or blank-text value does not throw even when ToDateTime yields no valid date. The
    // *TOSTR functions then return an empty text.
    QDateTime When(const QVariant& v) {
        const QDateTime dt = ToDateTime(v);
        const bool blank = IsNull(v) || (IsText(v) && v.toString().trimmed().isEmpty());
        if (!dt.isValid() && !blank) Throw(QStringLiteral("'%1' is not a date").arg(v.toString()));
        return dt;
    }

    // A scope variable named Now takes precedence over the system clock, so a scope can fix the
    // current time.
    QVariant Now() {
        QVariant now;
        if (scope_.Variable(QStringLiteral("Now"), &now)) return now;
        return QDateTime::currentDateTime();
    }

    // Dispatches on the upper-case name through a chain of comparisons. Arguments arrive already
    // evaluated, and arg and str fetch one with a bounds check.
    QVariant Call(const QString& f, const QVariantList& a) {
        const NumberSymbols symbols = NumberSymbols::Of(locale_);
        auto arg = [&](int i) { return Arg(a, i, f); };
        auto str = [&](int i) { return Str(arg(i), locale_); };
        if (f == QLatin1String("FORMATFLOAT"))
            return DelphiFormatFloat(str(0), Num(arg(1)), symbols);
        if (f == QLatin1String("FORMATDATETIME"))
            return DelphiFormatDateTime(str(0), When(arg(1)), locale_);
        if (f == QLatin1String("FORMAT")) {
            const QVariant values = arg(1);
            return DelphiFormat(
                str(0),
                values.typeId() == QMetaType::QVariantList ? values.toList() : QVariantList{values},
                symbols);
        }
        // COPY is 1-based and clamps the start to 1: COPY('Hello', 2, 3) gives 'ell'. Without a
        // count it returns the rest of the text.
        if (f == QLatin1String("COPY")) {
            const QString s = str(0);
            const qlonglong from = std::max<qlonglong>(1, Int(arg(1)));
            const qlonglong count = a.size() > 2 ? Int(arg(2)) : s.size();
            if (count <= 0 || from > s.size()) return QString();
            return s.mid(from - 1, qsizetype(std::min<qlonglong>(count, s.size())));
        }
        // For an array argument, LENGTH returns the number of elements instead of a text length.
        if (f == QLatin1String("LENGTH")) {
            if (arg(0).typeId() == QMetaType::QVariantList)
                return qlonglong(arg(0).toList().size());
            return qlonglong(str(0).size());
        }
        if (f == QLatin1String("UPPERCASE") || f == QLatin1String("ANSIUPPERCASE"))
            return str(0).toUpper();
        if (f == QLatin1String("LOWERCASE") || f == QLatin1String("ANSILOWERCASE"))
            return str(0).toLower();
        if (f == QLatin1String("TRIM")) return str(0).trimmed();
        if (f == QLatin1String("TRIMLEFT")) {
            QString s = str(0);
            qsizetype i = 0;
            while (i < s.size() && s[i].isSpace()) ++i;
            return s.mid(i);
        }
        if (f == QLatin1String("TRIMRIGHT")) {
            QString s = str(0);
            while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
            return s;
        }
        // POS(sub, s) returns the 1-based position, or 0 when sub is absent: POS('l', 'Hello') is
        // 3.
        if (f == QLatin1String("POS")) return qlonglong(str(1).indexOf(str(0)) + 1);
        if (f == QLatin1String("INTTOSTR")) return QString::number(Int(arg(0)));
        if (f == QLatin1String("FLOATTOSTR")) return DelphiFloatToStr(Num(arg(0)), symbols);
        if (f == QLatin1String("VARTOSTR")) return str(0);
        if (f == QLatin1String("DATETOSTR")) {
            const QDateTime dt = When(arg(0));
            return dt.isValid() ? locale_.toString(dt.date(), QLocale::ShortFormat) : QString();
        }
        if (f == QLatin1String("TIMETOSTR")) {
            const QDateTime dt = When(arg(0));
            return dt.isValid() ? DelphiFormatDateTime(QStringLiteral("tt"), dt, locale_)
                                : QString();
        }
        if (f == QLatin1String("DATETIMETOSTR")) {
            const QDateTime dt = When(arg(0));
            return dt.isValid() ? DelphiFormatDateTime(QStringLiteral("c"), dt, locale_)
                                : QString();
        }
        if (f == QLatin1String("STRTOINT")) {
            bool ok = false;
            const qlonglong n = str(0).trimmed().toLongLong(&ok);
            if (!ok) Throw(QStringLiteral("'%1' is not a whole number").arg(str(0)));
            return n;
        }
        // Text that is not a number makes Num throw.
        if (f == QLatin1String("STRTOFLOAT")) return Num(str(0));
        // The locale's short date format is tried first, then ISO 8601.
        if (f == QLatin1String("STRTODATE")) {
            const QString s = str(0).trimmed();
            QDate d = locale_.toDate(s, QLocale::ShortFormat);
            if (!d.isValid()) d = QDate::fromString(s, Qt::ISODate);
            if (!d.isValid()) Throw(QStringLiteral("'%1' is not a date").arg(s));
            return d;
        }
        // ROUND goes through Int, so it rounds halves to even under the default rounding mode.
        // TRUNC gives a whole qlonglong, while INT gives a truncated double.
        if (f == QLatin1String("ROUND")) return Int(arg(0));
        if (f == QLatin1String("TRUNC")) return qlonglong(std::trunc(Num(arg(0))));
        if (f == QLatin1String("INT")) return std::trunc(Num(arg(0)));
        if (f == QLatin1String("FRAC")) {
            const double d = Num(arg(0));
            return d - std::trunc(d);
        }
        if (f == QLatin1String("ABS")) {
            const QVariant v = arg(0);
            if (IsIntegral(v)) return std::abs(v.toLongLong());
            return std::fabs(Num(v));
        }
        if (f == QLatin1String("SQRT")) return std::sqrt(Num(arg(0)));
        // Reached for two-value MIN and MAX. They use Compare, so they work on texts and dates
        // too; a tie gives the first argument for MIN and the second for MAX.
        if (f == QLatin1String("MIN") || f == QLatin1String("MAX")) {
            const int c = Compare(arg(0), arg(1), locale_);
            return (f == QLatin1String("MIN")) == (c <= 0) ? arg(0) : arg(1);
        }
        // The char16_t cast reduces the code modulo 65536.
        if (f == QLatin1String("CHR")) return QString(QChar(char16_t(Int(arg(0)))));
        if (f == QLatin1String("ORD")) {
            const QString s = str(0);
            return s.isEmpty() ? qlonglong(0) : qlonglong(s[0].unicode());
        }
        if (f == QLatin1String("VARISNULL") || f == QLatin1String("ISNULL")) return IsNull(arg(0));
        if (f == QLatin1String("NOW")) return Now();
        if (f == QLatin1String("DATE")) return ToDateTime(Now()).date();
        if (f == QLatin1String("TIME")) return ToDateTime(Now()).time();
        if (f == QLatin1String("YEAROF")) return qlonglong(When(arg(0)).date().year());
        if (f == QLatin1String("MONTHOF")) return qlonglong(When(arg(0)).date().month());
        if (f == QLatin1String("DAYOF")) return qlonglong(When(arg(0)).date().day());
        // Qt numbers Monday 1 through Sunday 7; "% 7 + 1" turns this into Sunday 1 through
        // Saturday 7.
        if (f == QLatin1String("DAYOFWEEK"))
            return qlonglong(When(arg(0)).date().dayOfWeek() % 7 + 1);
        // With no count, INCDAY adds one day; the result keeps the kind of date through
        // DateResult.
        if (f == QLatin1String("INCDAY")) {
            const QVariant d = arg(0);
            return DateResult(d, ToNumber(d) + (a.size() > 1 ? Num(arg(1)) : 1));
        }
        Throw(QStringLiteral("unknown function %1").arg(f));
    }

    ExpressionScope& scope_;
    QLocale locale_;
};

}  // namespace

// Never throws. An empty or unreadable text yields an Expression with a null root and the message
// stored in its program. The parser is given program->text because it keeps a reference to that
// string, and copies of the Expression share one program and tree.
Expression Expression::Parse(const QString& text) {
    auto program = std::make_shared<ExprProgram>();
    program->text = text;
    Expression e;
    try {
        if (text.trimmed().isEmpty()) throw ParseError{QStringLiteral("the expression is empty")};
        Parser parser(program->text, *program);
        e.root_ = parser.ParseAll();
    } catch (const ParseError& error) {
        program->error = error.message;
        e.root_ = nullptr;
    }
    e.program_ = program;
    return e;
}

QString Expression::Error() const {
    return program_ ? program_->error : QString();
}
QString Expression::Text() const {
    return program_ ? program_->text : QString();
}

// Each call gets a fresh Evaluator. Evaluation errors and any std::exception become a Notice on
// the scope and an invalid result with *ok set to false, so callers need ok to tell an error from
// a null value.
QVariant EvaluateNode(const ExprNode& node, ExpressionScope& scope, bool* ok) {
    try {
        Evaluator evaluator(scope);
        QVariant value = evaluator.Eval(node);
        if (ok) *ok = true;
        return value;
    } catch (const EvalError& error) {
        scope.Notice(error.message);
    } catch (const std::exception& error) {
        scope.Notice(QString::fromLocal8Bit(error.what()));
    }
    if (ok) *ok = false;
    return {};
}

// A failed parse is reported through Notice on every evaluation, with both the text and the
// reading error.
QVariant Expression::Evaluate(ExpressionScope& scope, bool* ok) const {
    if (!IsValid()) {
        scope.Notice(QStringLiteral("cannot read the expression [%1]: %2").arg(Text(), Error()));
        if (ok) *ok = false;
        return {};
    }
    return EvaluateNode(*root_, scope, ok);
}

// True only when the whole expression is one field reference, such as <Orders."Total"> or
// Orders."Total"; both outputs are optional.
bool Expression::AsField(QString* dataSet, QString* field) const {
    if (!IsValid() || root_->kind != ExprNode::Kind::Field) return false;
    if (dataSet) *dataSet = root_->name;
    if (field) *field = root_->field;
    return true;
}

bool Expression::IsAggregate() const {
    return IsValid() && root_->kind == ExprNode::Kind::Aggregate;
}

// Lists every aggregate anywhere in the tree, including those nested inside larger expressions, in
// the order the parser made them. The pointers live as long as this Expression's program.
std::vector<const AggregateCall*> Expression::Aggregates() const {
    std::vector<const AggregateCall*> calls;
    if (!program_) return calls;
    for (const auto& node : program_->nodes)
        if (node->kind == ExprNode::Kind::Aggregate) calls.push_back(&node->aggregate);
    return calls;
}

// ---------------------------------------------------------------------------
// Memo texts

namespace {

// The end of the expression that starts after an opening delimiter at
// `from`: the matching closing delimiter, skipping quoted texts and nested
// delimiters; -1 when there is none.
qsizetype MatchingClose(const QString& text, qsizetype from, const QString& open,
                        const QString& close, bool respectQuotes) {
    // Nested pairs raise depth, so scanning "[a[1]]" from after its first "[" ends at the last
    // "]". The close is tested before the open. Inside quotes nothing counts, so an unclosed quote
    // hides everything that follows it.
    int depth = 0;
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (respectQuotes) {
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
                continue;
            }
        }
        if (text.mid(i, close.size()) == close) {
            if (depth == 0) return i;
            --depth;
            i += close.size() - 1;
        } else if (text.mid(i, open.size()) == open) {
            ++depth;
            i += open.size() - 1;
        }
    }
    return -1;
}

// "expr #n%2.2f": the expression and its format suffix.
void SplitFormat(const QString& source, TextPart& part) {
    // The first "#" outside quotes that is followed by n, d or b, in either case, starts the
    // format, and everything after that letter is the format text. For example, "<Price> #n%2.2f"
    // splits into "<Price>" and the numeric format "%2.2f". Without such a suffix, the whole
    // trimmed source is the expression.
    QChar quote;
    for (qsizetype i = 0; i + 1 < source.size(); ++i) {
        const QChar c = source[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c != QLatin1Char('#')) continue;
        // A "#" followed by a digit, "$" or any other letter, as in a character code, is passed
        // over here.
        const QChar kind = source[i + 1].toLower();
        if (kind != QLatin1Char('n') && kind != QLatin1Char('d') && kind != QLatin1Char('b'))
            continue;
        part.hasFormat = true;
        part.format.kind = kind == QLatin1Char('n')   ? DisplayFormat::Kind::Numeric
                           : kind == QLatin1Char('d') ? DisplayFormat::Kind::DateTime
                                                      : DisplayFormat::Kind::Boolean;
        part.format.format = source.mid(i + 2);
        part.expression = Expression::Parse(source.left(i).trimmed());
        return;
    }
    part.expression = Expression::Parse(source.trimmed());
}

}  // namespace

// Splits a memo text into alternating literal parts and expression parts, using "[" and "]" when
// no delimiters are given. "Total: [<x> + 1] pcs" gives "Total: ", the expression <x> + 1, and "
// pcs". Adjacent literal text is gathered into one part.
std::vector<TextPart> ParseText(const QString& text, const QString& open0, const QString& close0) {
    const QString open = open0.isEmpty() ? QStringLiteral("[") : open0;
    const QString close = close0.isEmpty() ? QStringLiteral("]") : close0;
    std::vector<TextPart> parts;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = text.indexOf(open, i);
        if (start < 0) break;
        const qsizetype from = start + open.size();
        // Matching first honours quotes. If that finds no close, for example because of a lone
        // apostrophe inside the brackets, it retries while ignoring quotes.
        qsizetype end = MatchingClose(text, from, open, close, true);
        if (end < 0) end = MatchingClose(text, from, open, close, false);
        // An opening delimiter with no close ends the scan, and everything from the current
        // position onward, including that delimiter, stays literal text.
        if (end < 0) break;
        const QString source = text.mid(from, end - from);
        literal += text.mid(i, start - i);
        // Blank brackets such as "[ ]" are not expressions and stay in the text as written.
        if (source.trimmed().isEmpty()) {
            literal += open + source + close;
        } else {
            if (!literal.isEmpty()) {
                parts.push_back(TextPart{literal});
                literal.clear();
            }
            TextPart part;
            // literal keeps the source together with its format suffix. A reading error stays
            // inside part.expression, where Error() reports it.
            part.literal = source;
            part.isExpression = true;
            SplitFormat(source, part);
            parts.push_back(std::move(part));
        }
        // Resumes scanning just after the closing delimiter.
        i = end + close.size();
    }
    literal += text.mid(i);
    if (!literal.isEmpty()) parts.push_back(TextPart{literal});
    return parts;
}

}  // namespace vantora::report
