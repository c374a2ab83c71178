#include "Drawing.h"

namespace vantora::dxf {

namespace {

// Whether the pattern element at p matches the character x; *next is set to
// the element after it. Both sides are case-folded: the pattern once, the
// text a character at a time, so that no folded copy of it is made.
bool matchOne(const QChar* p, const QChar* pe, QChar x, const QChar** next) {
    *next = p + 1;
    switch (p->unicode()) {
        case u'?':
            return true;
        case u'#':
            return x.isDigit();
        case u'@':
            return x.isLetter();
        case u'.':
            return !x.isLetterOrNumber();
        case u'`':
            if (p + 1 < pe) {
                *next = p + 2;
                return p[1] == x;
            }
            return x == u'`';
        case u'[': {
            const QChar* q = p + 1;
            bool negate = false;
            if (q < pe && *q == u'~') {
                negate = true;
                ++q;
            }
            bool hit = false;
            bool first = true;
            // A ']' right after '[' is a member, not the end of the set.
            while (q < pe && (first || *q != u']')) {
                first = false;
                QChar lo = *q;
                if (lo == u'`' && q + 1 < pe) lo = *++q;
                if (q + 2 < pe && q[1] == u'-' && q[2] != u']') {
                    if (x >= lo && x <= q[2]) hit = true;
                    q += 3;
                } else {
                    if (x == lo) hit = true;
                    ++q;
                }
            }
            if (q == pe)  // no closing bracket: the '[' stands for itself
                return x == u'[';
            *next = q + 1;
            return hit != negate;
        }
        default:
            return *p == x;
    }
}

// Matches pattern [p, pe) against text [t, te). On a mismatch the text
// position of the last '*' advances by one, which keeps this linear in
// practice instead of backtracking through every star.
bool matchFrom(const QChar* p, const QChar* pe, const QChar* t, const QChar* te) {
    const QChar* starP = nullptr;
    const QChar* starT = nullptr;
    while (t < te) {
        if (p < pe && *p == u'*') {
            while (p < pe && *p == u'*') ++p;
            starP = p;
            starT = t;
            continue;
        }
        const QChar* next;
        if (p < pe && matchOne(p, pe, t->toCaseFolded(), &next)) {
            p = next;
            ++t;
            continue;
        }
        if (!starP) return false;
        p = starP;
        t = ++starT;
    }
    while (p < pe && *p == u'*') ++p;
    return p == pe;
}

bool matchAlternative(const QString& alt, const QString& text) {
    if (alt.startsWith(u'~') && alt.size() > 1)
        return !matchFrom(alt.constData() + 1, alt.constData() + alt.size(), text.constData(),
                          text.constData() + text.size());
    return matchFrom(alt.constData(), alt.constData() + alt.size(), text.constData(),
                     text.constData() + text.size());
}

// Splits at ',' outside brackets and not escaped by '`'.
QStringList splitAlternatives(const QString& pattern) {
    QStringList out;
    QString cur;
    bool inSet = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'`' && i + 1 < pattern.size()) {
            cur += c;
            cur += pattern[++i];
            continue;
        }
        if (c == u'[' && !inSet)
            inSet = true;
        else if (c == u']' && inSet)
            inSet = false;
        if (c == u',' && !inSet) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

}  // namespace

WildcardPattern::WildcardPattern(const QString& pattern) {
    QString pat = pattern.toCaseFolded();
    // A leading '~' negates the whole list of alternatives.
    if (pat.size() > 1 && pat.startsWith(u'~')) {
        negate_ = true;
        pat.remove(0, 1);
    }
    alternatives_ = splitAlternatives(pat);
}

bool WildcardPattern::Matches(const QString& text) const {
    bool any = false;
    for (const QString& alt : alternatives_) {
        if (matchAlternative(alt, text)) {
            any = true;
            break;
        }
    }
    return any != negate_;
}

bool WildcardMatch(const QString& pattern, const QString& text) {
    return WildcardPattern(pattern).Matches(text);
}

}  // namespace vantora::dxf
