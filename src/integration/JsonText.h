#pragma once

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace pcr1::integration {

// A JSON value that keeps its members in insertion order, written in the service's text form:
// no whitespace, every character outside [A-Za-z0-9] and !$'()*-.@_ escaped as \uXXXX (upper
// case), "\/" only after "<", integers bare, floating numbers as quoted strings with two places.
class JsonValue {
public:
    enum class Kind { Null, Bool, Integer, Float, String, Array, Object };

    JsonValue() = default;
    static JsonValue null() { return JsonValue(); }
    static JsonValue boolean(bool v);
    static JsonValue integer(std::int64_t v);
    static JsonValue floating(double v);
    static JsonValue string(const QString& v);
    static JsonValue array();
    static JsonValue object();

    Kind kind() const { return m_kind; }
    // Objects: appends a member (no check for duplicates, as the writer we replace did).
    JsonValue& add(const QString& key, JsonValue value);
    // Arrays: appends an item.
    JsonValue& append(JsonValue value);

    const std::vector<std::pair<QString, JsonValue>>& members() const { return m_members; }
    const std::vector<JsonValue>& items() const { return m_items; }
    const QString& text() const { return m_text; }
    std::int64_t toInteger() const { return m_int; }
    double toFloat() const { return m_float; }
    bool toBool() const { return m_int != 0; }

    QString toJson() const;
    void write(QString& out) const;

    // Reads JSON text keeping member order. Malformed text raises pcr1::Error.
    static JsonValue parse(const QString& text);

private:
    Kind m_kind = Kind::Null;
    std::int64_t m_int = 0;
    double m_float = 0;
    QString m_text;
    std::vector<std::pair<QString, JsonValue>> m_members;
    std::vector<JsonValue> m_items;
};

// A string in the text form, quotes included.
QString jsonQuote(const QString& s);
// A floating number in the text form's digits: at least one integer digit, two places, ".".
QString twoPlaces(double v);

} // namespace pcr1::integration
