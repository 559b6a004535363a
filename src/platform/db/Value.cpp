/*
 * Converts a dynamically typed value between integers, doubles, text and date-times, and compares
 * values of different types. The type tag and the stored data are separate: several numeric tags
 * share one integer or double representation, so the conversions look at the data while isNumeric
 * looks at the tag. Conversions do not throw on unreadable content but give 0, empty text or an
 * invalid date. Equality and isOne rest on compare, which in turn uses the conversions.
 */
#include "platform/db/Value.h"

#include <cmath>

namespace pcr1 {

namespace {
const QChar g_decimalSeparator = QLatin1Char(',');

// Tries a decimal point first, then a single comma: '1,5' reads as 1.5, while '1.234,5' is refused
// for having both. On failure *out is left untouched.
bool readNumber(const QString& s, double* out) {
    QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    double d = t.toDouble(&ok);
    if (!ok && t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.'))) {
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        d = t.toDouble(&ok);
    }
    if (ok)
        *out = d;
    return ok;
}
} // namespace

// An invalid date becomes Null; a valid one is stored as midnight of that day.
Value::Value(const QDate& v) : m_type(v.isValid() ? Type::DateTime : Type::Null) {
    if (v.isValid())
        m_data = QDateTime(v, QTime(0, 0));
}

Value Value::empty() {
    Value v;
    v.m_type = Type::Empty;
    return v;
}

// The width is only a tag and the number is stored in 64 bits, so callers must pass a value that
// fits it.
Value Value::ofInteger(std::int64_t v, Type width) {
    Value r;
    r.m_type = width;
    r.m_data = v;
    return r;
}

Value Value::ofDouble(double v, Type kind) {
    Value r;
    r.m_type = kind;
    r.m_data = v;
    return r;
}

bool Value::isNumeric() const {
    switch (m_type) {
    case Type::Bool:
    case Type::Int8:
    case Type::Int16:
    case Type::Int32:
    case Type::Int64:
    case Type::UInt8:
    case Type::UInt16:
    case Type::UInt32:
    case Type::Single:
    case Type::Double:
    case Type::Currency:
        return true;
    default:
        return false;
    }
}

// Needs both the numeric tag and integer data, so a whole number held as a double, such as 3.0,
// does not count.
bool Value::isInteger() const {
    return isNumeric() && std::holds_alternative<std::int64_t>(m_data);
}

std::int64_t Value::toInt64() const {
    if (auto p = std::get_if<std::int64_t>(&m_data))
        return *p;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (auto p = std::get_if<double>(&m_data))
        return std::int64_t(std::llround(*p));
    if (auto p = std::get_if<QString>(&m_data)) {
        double d = 0;
        return readNumber(*p, &d) ? std::int64_t(std::llround(d)) : 0;
    }
    return 0;
}

double Value::toDouble() const {
    if (auto p = std::get_if<std::int64_t>(&m_data))
        return double(*p);
    if (auto p = std::get_if<double>(&m_data))
        return *p;
    if (auto p = std::get_if<QString>(&m_data)) {
        double d = 0;
        return readNumber(*p, &d) ? d : 0.0;
    }
    if (auto p = std::get_if<QDateTime>(&m_data)) {
        // Days since 30/12/1899, the time of day as the fraction.
        static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
        // Dividing by the milliseconds of a day gives, for example, 2.5 for 01/01/1900 12:00.
        return double(epoch.msecsTo(*p)) / 86400000.0;
    }
    return 0.0;
}

QString Value::toString() const {
    if (auto p = std::get_if<QString>(&m_data))
        return *p;
    if (auto p = std::get_if<std::int64_t>(&m_data))
        return QString::number(*p);
    if (auto p = std::get_if<double>(&m_data)) {
        // Whole numbers below 1e15 print without exponent or decimals, and the bound keeps the
        // cast in range. Others get up to 15 significant digits and a comma: 1234.5 gives
        // '1234,5'.
        if (std::isfinite(*p) && *p == std::floor(*p) && std::fabs(*p) < 1e15)
            return QString::number(std::int64_t(*p));
        QString s = QString::number(*p, 'g', 15);
        s.replace(QLatin1Char('.'), g_decimalSeparator);
        return s;
    }
    if (auto p = std::get_if<QDateTime>(&m_data)) {
        // A time of exactly midnight is left out, so such a value reads as a plain date.
        if (p->time() == QTime(0, 0))
            return p->toString(QStringLiteral("dd/MM/yyyy"));
        return p->toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    return QString();
}

QDateTime Value::toDateTime() const {
    if (auto p = std::get_if<QDateTime>(&m_data))
        return *p;
    if (auto p = std::get_if<QString>(&m_data)) {
        // Each format must match the whole text, and the first that does wins.
        for (const char* fmt : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy"}) {
            QDateTime d = QDateTime::fromString(*p, QString::fromLatin1(fmt));
            if (d.isValid())
                return d;
        }
        return QDateTime();
    }
    if (isNumeric()) {
        static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
        return epoch.addMSecs(std::int64_t(std::llround(toDouble() * 86400000.0)));
    }
    return QDateTime();
}

bool Value::isOne() const {
    return !isNull() && compare(*this, Value(1)) == 0;
}

int Value::compare(const Value& a, const Value& b) {
    const bool an = a.isNull(), bn = b.isNull();
    // Unlike in SQL, two nulls are equal here, and a null sorts before everything else.
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (a.isNumeric() && b.isNumeric()) {
        // Two integers are compared as such, because doubles cannot tell neighbours above 2^53
        // apart.
        if (a.isInteger() && b.isInteger())
            return cmp(a.toInt64(), b.toInt64());
        return cmp(a.toDouble(), b.toDouble());
    }
    if (a.isDateTime() && b.isDateTime())
        return cmp(a.toDateTime(), b.toDateTime());
    // A number against text compares by value if the text reads as a number: 9 is less than '10',
    // although as text it would sort after it.
    if (a.isNumeric() != b.isNumeric()) {
        const Value& text = a.isNumeric() ? b : a;
        double d = 0;
        if (text.isText() && readNumber(text.toString(), &d))
            return a.isNumeric() ? cmp(a.toDouble(), d) : cmp(d, b.toDouble());
    }
    // All other pairs compare by their display text, so a date against text uses the dd/MM/yyyy
    // form.
    return cmp(a.toString(), b.toString());
}

bool operator==(const Value& a, const Value& b) {
    return Value::compare(a, b) == 0;
}

QString Value::debugString() const {
    if (isNull())
        return QStringLiteral("<null>");
    return toString();
}

QChar Value::decimalSeparator() {
    return g_decimalSeparator;
}

} // namespace pcr1
