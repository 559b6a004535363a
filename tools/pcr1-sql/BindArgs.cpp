/*
 * Builds typed binds from NAME=VALUE text: the first equals sign ends the name, and the value is
 * tried as null, integer, double and then text.
 */
#include "BindArgs.h"

#include <cmath>

namespace pcr1::sqltool {

Value bindValue(const QString& text) {
    if (text.isEmpty())
        return Value();
    bool ok = false;
    const qlonglong i = text.toLongLong(&ok);
    if (ok)
        return Value(i);
    // A decimal comma keeps its text form: 1,5 stays text, while 1.5 becomes a double.
    if (!text.contains(QLatin1Char(',')) && !text.startsWith(QLatin1Char('+'))) {
        const double d = text.toDouble(&ok);
        // "inf" and "nan" read as numbers to Qt; no database column holds them.
        if (ok && std::isfinite(d))
            return Value(d);
    }
    return Value(text);
}

std::optional<db::Bind> parseBindArgument(const QString& argument) {
    const qsizetype eq = argument.indexOf(QLatin1Char('='));
    // Covers a missing sign (-1) and an empty name (0).
    if (eq <= 0)
        return std::nullopt;
    QString name = argument.left(eq);
    if (name.startsWith(QLatin1Char(':')))
        name = name.mid(1);
    if (name.isEmpty())
        return std::nullopt;
    return db::Bind{name, bindValue(argument.mid(eq + 1)), db::FieldType::Text};
}

} // namespace pcr1::sqltool
