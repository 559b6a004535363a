/*
 * Builds, writes and reads JSON values. Writing walks the tree recursively and appends to one
 * shared string, with keys and texts going through the same quoting. Reading is done by a Reader
 * that moves a single position forward over the text and builds the tree through the same
 * factories and add/append calls a caller uses. The two directions are not symmetrical: a written
 * floating number is a quoted string, so it reads back as a String.
 */
#include "integration/JsonText.h"

#include "platform/Error.h"
#include "platform/HexDigit.h"

#include <cmath>

namespace pcr1::integration {

JsonValue JsonValue::boolean(bool v) {
    JsonValue j;
    j.m_kind = Kind::Bool;
    // Booleans share m_int with integers; toBool() and write() only test it for non-zero.
    j.m_int = v ? 1 : 0;
    return j;
}
JsonValue JsonValue::integer(std::int64_t v) {
    JsonValue j;
    j.m_kind = Kind::Integer;
    j.m_int = v;
    return j;
}
JsonValue JsonValue::floating(double v) {
    JsonValue j;
    j.m_kind = Kind::Float;
    j.m_float = v;
    return j;
}
JsonValue JsonValue::string(const QString& v) {
    JsonValue j;
    j.m_kind = Kind::String;
    j.m_text = v;
    return j;
}
JsonValue JsonValue::array() {
    JsonValue j;
    j.m_kind = Kind::Array;
    return j;
}
JsonValue JsonValue::object() {
    JsonValue j;
    j.m_kind = Kind::Object;
    return j;
}

// The kind is not checked here: members added to a value that is not an Object are stored, but
// write() leaves them out. The same holds for append() and Array. Returning *this lets calls be
// chained.
JsonValue& JsonValue::add(const QString& key, JsonValue value) {
    m_members.emplace_back(key, std::move(value));
    return *this;
}
JsonValue& JsonValue::append(JsonValue value) {
    m_items.push_back(std::move(value));
    return *this;
}

// NaN and infinities have no JSON form and become "0.00". QString::number ignores the user's
// locale, so 1234.5 is "1234.50" even where the decimal separator is a comma.
QString twoPlaces(double v) {
    if (!std::isfinite(v))
        v = 0;
    QString s = QString::number(v, 'f', 2);
    return s;
}

// The ranges are spelled out to keep this to ASCII; a Unicode letter test would let "é" through
// unescaped. Space, "/", "+" and "&" are not in the set either.
static bool plain(char16_t c) {
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
        return true;
    switch (c) {
    case u'!':
    case u'$':
    case u'\'':
    case u'(':
    case u')':
    case u'*':
    case u'-':
    case u'.':
    case u'@':
    case u'_':
        return true;
    default:
        return false;
    }
}

static void quoteInto(QString& out, const QString& s) {
    static const char hex[] = "0123456789ABCDEF";
    out += QLatin1Char('"');
    char16_t prev = 0;
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\b':
            out += QLatin1String("\\b");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\f':
            out += QLatin1String("\\f");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        default:
            if (c == u'/' && prev == u'<') {
                out += QLatin1String("\\/");
            } else if (plain(c)) {
                out += qc;
            } else {
                const char buf[6] = {
                    '\\', 'u', hex[(c >> 12) & 0xF], hex[(c >> 8) & 0xF], hex[(c >> 4) & 0xF], hex[c & 0xF]};
                out += QLatin1String(buf, 6);
            }
        }
        prev = c;
    }
    out += QLatin1Char('"');
}

QString jsonQuote(const QString& s) {
    QString out;
    quoteInto(out, s);
    return out;
}

// Appends to `out` without clearing it, which lets nested values write into the same string.
void JsonValue::write(QString& out) const {
    switch (m_kind) {
    case Kind::Null:
        out += QLatin1String("null");
        break;
    case Kind::Bool:
        out += m_int ? QLatin1String("true") : QLatin1String("false");
        break;
    case Kind::Integer:
        out += QString::number(m_int);
        break;
    case Kind::Float:
        // The quotes are part of the form: 2.5 is written as "2.50", not as a bare number.
        out += QLatin1Char('"') + twoPlaces(m_float) + QLatin1Char('"');
        break;
    case Kind::String:
        quoteInto(out, m_text);
        break;
    case Kind::Array: {
        out += QLatin1Char('[');
        bool first = true;
        for (const JsonValue& v : m_items) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            v.write(out);
        }
        out += QLatin1Char(']');
        break;
    }
    case Kind::Object: {
        out += QLatin1Char('{');
        bool first = true;
        for (const auto& [k, v] : m_members) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            quoteInto(out, k);
            out += QLatin1Char(':');
            v.write(out);
        }
        out += QLatin1Char('}');
        break;
    }
    }
}

QString JsonValue::toJson() const {
    QString out;
    write(out);
    return out;
}

namespace {

// Recursive-descent reader; depth is bounded so hostile input cannot exhaust the stack.
class Reader {
public:
    explicit Reader(const QString& s) : m_s(s) {}

    JsonValue document() {
        JsonValue v = value(0);
        skipWs();
        // Only blanks may follow the value, so "{} x" is refused.
        if (m_pos != m_s.size())
            fail();
        return v;
    }

private:
    [[noreturn]] void fail() const { throw Error(QStringLiteral("JSON inválido na posição %1").arg(m_pos)); }
    void skipWs() {
        while (m_pos < m_s.size()) {
            const char16_t c = m_s[m_pos].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                break;
            ++m_pos;
        }
    }
    // Gives 0 at the end of the text. That matches none of the expected characters, so truncated
    // input ends in fail() without separate end checks.
    char16_t peek() const { return m_pos < m_s.size() ? m_s[m_pos].unicode() : 0; }
    // Moves the position only on a full match. What follows the word is left to the caller: in
    // "truex" the "x" is refused as unexpected text.
    bool literal(const char* word) {
        const QLatin1String w(word);
        if (QStringView(m_s).mid(m_pos, w.size()) != w)
            return false;
        m_pos += w.size();
        return true;
    }

    JsonValue value(int depth) {
        // The outermost value has depth 0 and each container adds one, so a value inside 201
        // nested arrays is refused.
        if (depth > 200)
            fail();
        skipWs();
        const char16_t c = peek();
        if (c == u'{') {
            ++m_pos;
            JsonValue o = JsonValue::object();
            skipWs();
            if (peek() == u'}') {
                ++m_pos;
                return o;
            }
            for (;;) {
                // After a comma a new key is required, so {"a":1,} is refused. In arrays the same
                // happens through value(), which finds no number at "]".
                skipWs();
                if (peek() != u'"')
                    fail();
                QString key = string();
                skipWs();
                if (peek() != u':')
                    fail();
                ++m_pos;
                // Repeated keys are all kept, in the order of the text.
                o.add(key, value(depth + 1));
                skipWs();
                if (peek() == u',') {
                    ++m_pos;
                    continue;
                }
                if (peek() == u'}') {
                    ++m_pos;
                    return o;
                }
                fail();
            }
        }
        if (c == u'[') {
            ++m_pos;
            JsonValue a = JsonValue::array();
            skipWs();
            if (peek() == u']') {
                ++m_pos;
                return a;
            }
            for (;;) {
                a.append(value(depth + 1));
                skipWs();
                if (peek() == u',') {
                    ++m_pos;
                    continue;
                }
                if (peek() == u']') {
                    ++m_pos;
                    return a;
                }
                fail();
            }
        }
        if (c == u'"')
            return JsonValue::string(string());
        if (literal("true"))
            return JsonValue::boolean(true);
        if (literal("false"))
            return JsonValue::boolean(false);
        if (literal("null"))
            return JsonValue::null();
        // Everything not recognised above ends here, so number() is also what refuses stray
        // characters and a missing value.
        return number();
    }

    // The caller must have seen the opening quote at the current position; it is skipped
    // unchecked. On return the position is just past the closing quote.
    QString string() {
        ++m_pos; // opening quote
        QString out;
        while (m_pos < m_s.size()) {
            const QChar c = m_s[m_pos++];
            if (c == u'"')
                return out;
            if (c != u'\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_s.size())
                fail();
            const char16_t e = m_s[m_pos++].unicode();
            switch (e) {
            case u'"':
            case u'\\':
            case u'/':
                out += QChar(e);
                break;
            case u'b':
                out += QChar(u'\b');
                break;
            case u'f':
                out += QChar(u'\f');
                break;
            case u'n':
                out += QChar(u'\n');
                break;
            case u'r':
                out += QChar(u'\r');
                break;
            case u't':
                out += QChar(u'\t');
                break;
            case u'u': {
                if (m_pos + 4 > m_s.size())
                    fail();
                uint code = 0;
                for (int i = 0; i < 4; ++i) {
                    const int d = hexDigit(m_s[m_pos + i].unicode());
                    if (d < 0)
                        fail();
                    code = code * 16 + uint(d);
                }
                m_pos += 4;
                out += QChar(char16_t(code));
                break;
            }
            default:
                fail();
            }
        }
        fail();
    }

    JsonValue number() {
        const qsizetype start = m_pos;
        bool isFloat = false;
        if (peek() == u'-')
            ++m_pos;
        while (m_pos < m_s.size()) {
            const char16_t c = m_s[m_pos].unicode();
            if (c >= u'0' && c <= u'9') {
                ++m_pos;
            } else if (c == u'.' || c == u'e' || c == u'E' || c == u'+' || c == u'-') {
                isFloat = true;
                ++m_pos;
            } else {
                break;
            }
        }
        const QStringView digits = QStringView(m_s).mid(start, m_pos - start);
        bool ok = false;
        if (!isFloat) {
            const qint64 v = digits.toLongLong(&ok);
            if (ok)
                return JsonValue::integer(v);
        }
        // Also reached by integers too big for 64 bits: 9223372036854775808 becomes a Float and
        // may lose digits.
        const double d = digits.toDouble(&ok);
        if (!ok)
            fail();
        return JsonValue::floating(d);
    }

    // A reference, so the text must outlive the Reader; parse() uses it up within one expression.
    const QString& m_s;
    qsizetype m_pos = 0;
};

} // namespace

JsonValue JsonValue::parse(const QString& text) {
    return Reader(text).document();
}

} // namespace pcr1::integration
