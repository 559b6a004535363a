#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <variant>

namespace pcr1 {

// What the database returned or a caller bound: null, a number of some width, a date-time or
// a text. Null equals only null and orders below everything; numbers of any width compare by
// value. Read values by converting them (toInt, toDouble, toString...), not by their type.
class Value {
public:
    enum class Type : std::uint8_t {
        Empty, // never assigned (distinct from null only where a routine cares)
        Null,
        Bool,
        Int8,
        Int16,
        Int32,
        Int64,
        UInt8,
        UInt16,
        UInt32,
        Single,
        Double,
        Currency,
        DateTime,
        Text,
    };

    Value() = default; // null
    Value(bool v) : m_type(Type::Bool), m_data(std::int64_t(v)) {}
    Value(int v) : m_type(Type::Int32), m_data(std::int64_t(v)) {}
    Value(long v) : m_type(Type::Int64), m_data(std::int64_t(v)) {}
    Value(long long v) : m_type(Type::Int64), m_data(std::int64_t(v)) {}
    Value(double v) : m_type(Type::Double), m_data(v) {}
    Value(const QString& v) : m_type(Type::Text), m_data(v) {}
    Value(const char* utf8) : m_type(Type::Text), m_data(QString::fromUtf8(utf8)) {}
    Value(const QDateTime& v) : m_type(v.isValid() ? Type::DateTime : Type::Null), m_data(v) {}
    Value(const QDate& v);

    static Value null() { return Value(); }
    static Value empty();
    static Value ofInteger(std::int64_t v, Type width);
    static Value ofDouble(double v, Type kind = Type::Double);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null || m_type == Type::Empty; }
    bool isEmpty() const { return m_type == Type::Empty; }
    bool isNumeric() const;
    bool isInteger() const;
    bool isText() const { return m_type == Type::Text; }
    bool isDateTime() const { return m_type == Type::DateTime; }

    // Conversions. Null converts to 0 / "" / invalid date. A text converts to a number when it
    // reads as one (either "." or "," as decimal separator), else to 0.
    std::int64_t toInt64() const;
    int toInt() const { return int(toInt64()); }
    double toDouble() const;
    bool toBool() const { return toInt64() != 0; }
    // Text form: integers plain, floating numbers with the workstation decimal separator,
    // dates "dd/mm/yyyy" plus " hh:mm:ss" when the time is not midnight.
    QString toString() const;
    QDateTime toDateTime() const;
    QDate toDate() const { return toDateTime().date(); }

    // True when the value compares equal to the number 1.
    bool isOne() const;
    // True when the value is the text given (exact).
    bool is(const QString& text) const { return m_type == Type::Text && std::get<QString>(m_data) == text; }

    // Three-way comparison: null below everything; numbers by value; texts by code unit;
    // dates by time. A number against a text compares the text read as a number when it
    // reads as one, else both as texts.
    static int compare(const Value& a, const Value& b);
    friend bool operator==(const Value& a, const Value& b);
    friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }
    friend bool operator<(const Value& a, const Value& b) { return compare(a, b) < 0; }

    // For diagnostics only.
    QString debugString() const;

    // The workstation's decimal separator used by toString() of floating numbers.
    static QChar decimalSeparator();

private:
    Type m_type = Type::Null;
    std::variant<std::monostate, std::int64_t, double, QDateTime, QString> m_data;
};

} // namespace pcr1
