#pragma once

// Expressions of report texts: what stands between a memo's delimiters
// ("[DataSet."FIELD"]", "[Page#]", "[SUM(<a."X">*2, MasterData1)]",
// "[IIF(<x> = 0, '', FormatFloat('0.00', <x>)) #n%2.2f]"), read once per
// template object and evaluated for every row. The grammar is the designer's
// Pascal-like one: '...' strings, #13 character codes, <DataSet."FIELD"> and
// <Variable> references, = <> < > <= >=, and/or/not, div/mod, function calls.
// Anything not understood evaluates to nothing and is told to the scope.

#include "report/ReportModel.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace vantora::report {

struct ExprNode;
struct ExprProgram;

// One SUM/COUNT/MIN/MAX/AVG met in an expression. Its address identifies it:
// the renderer keeps the running state of each call by it.
struct AggregateCall {
    enum class Func { Sum, Count, Min, Max, Avg };
    Func func = Func::Sum;
    const ExprNode* argument = nullptr;  // none for COUNT
    QString band;                        // the data band named in the call; empty: the default
    int flags = 0;                       // 1: rows of invisible bands count; 2: running total
};

// What the names of an expression mean while it is evaluated.
class ExpressionScope {
public:
    virtual ~ExpressionScope() = default;
    // DataSet."FIELD" of the current row; an invalid value when unknown (the scope tells it).
    virtual QVariant Field(const QString& dataSet, const QString& field) = 0;
    // System, caller's and template variables; false when the name means nothing.
    virtual bool Variable(const QString& name, QVariant* value) = 0;
    // The current value of an aggregate call.
    virtual QVariant Aggregate(const AggregateCall& call) = 0;
    virtual QLocale Locale() const = 0;
    // A problem with the template, in English; the scope says each once.
    virtual void Notice(const QString& text) = 0;
};

class Expression {
public:
    Expression() = default;
    // Reads the expression; a text that cannot be read gives an invalid
    // expression whose Error() says why.
    static Expression Parse(const QString& text);

    bool IsValid() const { return program_ && root_; }
    QString Error() const;
    QString Text() const;

    // The value, or an invalid QVariant with *ok false when something in it
    // was not understood (told to the scope).
    QVariant Evaluate(ExpressionScope& scope, bool* ok = nullptr) const;

    // True when the whole expression is one field reference.
    bool AsField(QString* dataSet, QString* field) const;
    // True when the whole expression is one aggregate call.
    bool IsAggregate() const;
    // Every aggregate call inside, in reading order.
    std::vector<const AggregateCall*> Aggregates() const;

private:
    std::shared_ptr<const ExprProgram> program_;
    const ExprNode* root_ = nullptr;
};

// Evaluates one node of an expression (an aggregate's argument) in a scope.
QVariant EvaluateNode(const ExprNode& node, ExpressionScope& scope, bool* ok = nullptr);

// One piece of a memo text: plain text, or an expression with its own format
// suffix ("#n%2.2f", "#ddd.mm.yyyy", "#bNo,Yes").
struct TextPart {
    QString literal;  // the plain text; for an expression its source between the delimiters
    bool isExpression = false;
    Expression expression;
    bool hasFormat = false;
    DisplayFormat format;
};

// Splits a memo text at its expression delimiters (nested delimiters and
// quoted strings inside an expression are respected); an opening delimiter
// without its closing one stays plain text.
std::vector<TextPart> ParseText(const QString& text, const QString& open, const QString& close);

// ---------------------------------------------------------------------------
// Values and the Delphi formatting conventions the display formats use.

// Numbers: bool, integers and floating values; a text only when it reads as a number.
bool IsNumber(const QVariant& value);
double ToNumber(const QVariant& value, bool* ok = nullptr);
bool IsDateTimeValue(const QVariant& value);  // QDate, QTime, QDateTime
// A date/time from a QDate/QTime/QDateTime, a Delphi TDateTime number (days
// since 30.12.1899) or an ISO text; invalid otherwise.
QDateTime ToDateTime(const QVariant& value);
double ToDelphiDateTime(const QDateTime& value);
QDateTime FromDelphiDateTime(double days);

// The separators a formatted number uses.
struct NumberSymbols {
    QString decimal = QStringLiteral(".");
    QString thousands = QStringLiteral(",");
    QLocale locale = QLocale::c();
    static NumberSymbols Of(const QLocale& locale, const QString& decimalOverride = {});
};

// Delphi Format: "%d", "%5.2f", "%n", "%.0n", "%g", "%e", "%m", "%s", "%x", "%%",
// with text around the specifiers.
QString DelphiFormat(const QString& format, const QVariantList& args, const NumberSymbols& symbols);
// Delphi FormatFloat: "#,##0.00", "0.###", "0.00E+00", sections "pos;neg;zero", quoted literals.
QString DelphiFormatFloat(const QString& format, double value, const NumberSymbols& symbols);
// Delphi FormatDateTime: d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn
// s ss z zzz t tt am/pm a/p ampm c / : and quoted literals.
QString DelphiFormatDateTime(const QString& format, const QDateTime& value, const QLocale& locale);
// Shortest text of a number as FloatToStr writes it (15 significant digits).
QString DelphiFloatToStr(double value, const NumberSymbols& symbols);
// The value's own text: numbers in the locale, dates in its short formats.
QString ValueText(const QVariant& value, const QLocale& locale);

}  // namespace vantora::report
