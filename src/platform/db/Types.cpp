/*
 * Finds bind values by name and turns declared SQL column types into field types, and those into
 * the types Value carries. The two mappings chain: NUMBER(3) becomes FieldType::Int16 and then
 * Value::Type::Int16. Nothing is kept between calls. Only a missing bind throws; an unrecognized
 * declaration yields Unknown, which is carried as text.
 */
#include "platform/db/Types.h"

#include "platform/Error.h"

#include <QStringList>

namespace pcr1::db {

// The reference points into `binds`, so it holds only while that vector lives unchanged. The loop
// has no early exit, which is what lets a later duplicate win.
const Bind& bindFor(const std::vector<Bind>& binds, const QString& name) {
    const Bind* found = nullptr;
    for (const Bind& b : binds)
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            found = &b;
    if (!found)
        throw DbError(QStringLiteral("ORA-01008: parâmetro :%1 não informado").arg(name));
    return *found;
}

FieldType fieldTypeFromDeclared(const QString& declared) {
    const QString up = declared.trimmed().toUpper();
    if (up.isEmpty())
        return FieldType::Unknown;
    const int paren = int(up.indexOf(QLatin1Char('(')));
    const QString base = (paren < 0 ? up : up.left(paren)).trimmed();
    QStringList args;
    if (paren >= 0) {
        const int close = int(up.indexOf(QLatin1Char(')'), paren));
        // Without a closing parenthesis, the length -1 takes the rest of the text as arguments.
        args = up.mid(paren + 1, close < 0 ? -1 : close - paren - 1).split(QLatin1Char(','));
        for (QString& a : args)
            a = a.trimmed();
    }
    if (base == QLatin1String("NUMBER") || base == QLatin1String("NUMERIC") ||
        base == QLatin1String("DECIMAL")) {
        if (args.isEmpty())
            return FieldType::Double;
        // A missing scale counts as 0, so NUMBER(5) is an integer while NUMBER(10,2) is Double. A
        // negative scale also gives Double.
        const int scale = args.size() > 1 ? args[1].toInt() : 0;
        if (scale != 0)
            return FieldType::Double;
        bool ok = false;
        const int p = args[0].toInt(&ok);
        if (!ok)
            return FieldType::Int64; // NUMBER(*,0)
        // Each width holds the largest value of its precision: 99 fits in 8 bits, 9999 in 16 and
        // 99999999 in 32.
        if (p <= 2)
            return FieldType::Int8;
        if (p <= 4)
            return FieldType::Int16;
        if (p <= 8)
            return FieldType::Int32;
        return FieldType::Int64;
    }
    if (base == QLatin1String("INTEGER") || base == QLatin1String("INT") ||
        base == QLatin1String("SMALLINT") || base == QLatin1String("BIGINT"))
        return FieldType::Int64;
    if (base == QLatin1String("FLOAT") || base == QLatin1String("REAL") ||
        base.startsWith(QLatin1String("DOUBLE")) || base == QLatin1String("BINARY_DOUBLE") ||
        base == QLatin1String("BINARY_FLOAT"))
        return FieldType::Double;
    if (base == QLatin1String("DATE") || base.startsWith(QLatin1String("TIMESTAMP")) ||
        base == QLatin1String("DATETIME"))
        return FieldType::DateTime;
    if (base == QLatin1String("VARCHAR2") || base == QLatin1String("VARCHAR") ||
        base == QLatin1String("NVARCHAR2") || base == QLatin1String("CHAR") ||
        base == QLatin1String("NCHAR") || base == QLatin1String("CLOB") || base == QLatin1String("NCLOB") ||
        base == QLatin1String("TEXT") || base == QLatin1String("LONG"))
        return FieldType::Text;
    // LONG RAW gets this far because the text test above compares the whole name with LONG.
    if (base == QLatin1String("BLOB") || base == QLatin1String("RAW") || base == QLatin1String("LONG RAW"))
        return FieldType::Blob;
    return FieldType::Unknown;
}

Value::Type valueTypeOf(FieldType t) {
    switch (t) {
    case FieldType::Int8:
        return Value::Type::Int8;
    case FieldType::Int16:
        return Value::Type::Int16;
    case FieldType::Int32:
        return Value::Type::Int32;
    case FieldType::Int64:
        return Value::Type::Int64;
    case FieldType::Double:
        return Value::Type::Double;
    case FieldType::DateTime:
        return Value::Type::DateTime;
    // Text, Blob and Unknown all end up here.
    default:
        return Value::Type::Text;
    }
}

} // namespace pcr1::db
