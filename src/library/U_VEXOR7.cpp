/*
 * Runs small single-statement database routines for the screens and answers simple questions about
 * the workstation, text and toolbar layout. Table, column and sequence names cannot travel as
 * binds, so the routines that take them pass them through requireIdentifier before splicing them
 * in, while key values go as binds. Both station names come from stationNameFrom, which gets the
 * environment's answers as arguments and reads nothing itself. A value list needs ClearInClause
 * for its key first, because AddInClauseValue just inserts.
 */
#include "library/U_VEXOR7.h"

#include "platform/Error.h"
#include "platform/HexDigit.h"
#include "platform/db/Query.h"
#include "platform/os/Os.h"

#include <QRegularExpression>

namespace pcr1 {

namespace {
// Names spliced into statement text (settings columns, sequences, lookup tables and columns)
// come from our code or the host's own tables; still, only plain (optionally schema-qualified)
// identifiers may change what a statement does.
bool isIdentifier(const QString& name) {
    // One to three names joined by dots, each starting with a letter:
    // "VEXOR.PKG_VEXOR.Get_Empresa" matches, while "A B" and an empty name do not. The pattern is
    // static, so it is compiled once.
    static const QRegularExpression re(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*(\\.[A-Za-z][A-Za-z0-9_$#]*){0,2}$"));
    return re.match(name).hasMatch();
}

void requireIdentifier(const QString& name) {
    if (!isIdentifier(name))
        throw Error(QStringLiteral("Nome inválido em comando SQL: \"%1\".").arg(name));
}

// Changes a to z and leaves other characters alone, so the result does not depend on the locale:
// "sala-ã1" becomes "SALA-ã1".
QString asciiUpper(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}
} // namespace

QDateTime ServerDateTime(db::Connection& connection) {
    db::Query q(connection, QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q.open();
    const QDateTime d = q.field(QStringLiteral("Data")).toDateTime();
    q.close();
    return d;
}

int CurrentCompany(db::Connection& connection) {
    db::Query q(connection, QStringLiteral("select VEXOR.PKG_VEXOR.Get_Empresa EMPRESA from dual"));
    q.open();
    return q.field(QStringLiteral("EMPRESA")).toInt();
}

Value ReadGlobalConfig(db::Connection& connection, const QString& column) {
    requireIdentifier(column);
    db::Query q(connection, QStringLiteral("SELECT ") + column + QStringLiteral(" FROM VEXOR.CONFIG_VEXOR"));
    q.open();
    if (q.isEmpty())
        return Value();
    return q.field(column);
}

// The name is trimmed outside the try block so that the handler can quote it. The identifier check
// sits inside, so a malformed name raises the same message as a sequence the server does not know.
// The empty Error thrown for a missing row is just a way into that handler.
double NextSequenceValue(db::Connection& connection, const QString& sequenceName) {
    const QString name = sequenceName.trimmed();
    try {
        requireIdentifier(name);
        db::Query q(connection,
                    QStringLiteral("SELECT ") + name + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
        q.open();
        if (q.isEmpty())
            throw Error(QString());
        return q.field(QStringLiteral("SEQUENCIAL")).toDouble();
    } catch (const std::exception&) {
        throw Error(QStringLiteral("Sequence ") + name + QStringLiteral(" não existe!"));
    }
}

Value LookupValue(db::Connection& connection, const QString& table, const QString& column,
                  const QString& keyColumn, const QString& condition, const Value& keyValue) {
    requireIdentifier(table);
    requireIdentifier(column);
    requireIdentifier(keyColumn);
    db::Query q(connection);
    q.clearSql();
    q.addLine(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM ") + table +
              QStringLiteral(" WHERE ") + keyColumn + QStringLiteral(" = :1"));
    // The parentheses keep an OR inside the condition from widening the search past the key: "A =
    // 1 OR B = 2" still applies to rows with the requested key.
    if (!condition.isEmpty())
        q.addLine(QStringLiteral("AND (") + condition + QStringLiteral(")"));
    q.bind(QStringLiteral("1"), keyValue);
    q.open();
    if (q.isEmpty())
        return Value();
    return Value(q.field(0).toString());
}

void ClearInClause(db::Connection& connection, int key) {
    db::Query q(connection, QStringLiteral("DELETE VEXOR.CLAUSULA_IN WHERE CHAVE = :Chave"));
    q.bind(QStringLiteral("Chave"), Value(key));
    q.execute();
}

// The value's type picks the column that receives it: an Int32 goes to NUMERO, a DateTime to DATA,
// a Text to CARACTER. Each piece of text also closes the column list opened in the INSERT line, so
// a new type needs its parenthesis too.
void AddInClauseValue(db::Connection& connection, int key, const Value& value) {
    QString column;
    switch (value.type()) {
    case Value::Type::Int16:
    case Value::Type::Int32:
    case Value::Type::Single:
    case Value::Type::Double:
    case Value::Type::Currency:
    case Value::Type::UInt8:
        column = QStringLiteral("NUMERO ) ");
        break;
    case Value::Type::DateTime:
        column = QStringLiteral("DATA )");
        break;
    case Value::Type::Text:
        column = QStringLiteral("CARACTER ) ");
        break;
    default:
        throw Error(QStringLiteral("Tipo de dado inválido!"));
    }
    db::Query q(connection);
    q.clearSql();
    q.addLine(QStringLiteral("INSERT INTO VEXOR.CLAUSULA_IN ( CHAVE , "));
    q.addLine(column);
    q.addLine(QStringLiteral("VALUES ( :CHAVE , :DADOS )"));
    q.bind(QStringLiteral("CHAVE"), Value(key));
    q.bind(QStringLiteral("DADOS"), value);
    q.execute();
}

void MarkLayoutUsed(db::Connection& connection, double layoutId) {
    db::Query q(connection);
    q.clearSql();
    // A package procedure is called from an anonymous block, since it returns nothing that a
    // SELECT could read.
    q.addLine(QStringLiteral(" begin "));
    q.addLine(QStringLiteral("   vexor_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); "));
    q.addLine(QStringLiteral(" end; "));
    q.bind(QStringLiteral("ID_LAYOUT_EXP"), Value(layoutId));
    q.execute();
}

QString TempFolder() {
    return os::tempFolder();
}

QString stationNameFrom(const std::optional<QString>& clientName, const QString& computerName,
                        bool labelForm) {
    QString client = clientName.value_or(QString());
    if (labelForm && client.size() > 15)
        client.clear();
    // The trimmed copy serves the tests alone; the name returned is the client name as given, in
    // upper case. "term01" gives "TERM01", while "abc" is under four characters and gives the
    // computer name.
    const QString t = client.trimmed();
    bool usable =
        !t.isEmpty() && t != QLatin1String("Console") && t != QLatin1String("MS Sans Serif") && t.size() >= 4;
    if (usable && !labelForm)
        usable = !client.contains(QLatin1Char('?')) && !client.contains(QChar(0x00FF));
    return asciiUpper(usable ? client : computerName);
}

QString StationName() {
    return stationNameFrom(os::hasEnv("ClientName") ? std::optional(os::env("ClientName")) : std::nullopt,
                           os::computerName(), false);
}

QString LabelStationName() {
    return stationNameFrom(os::hasEnv("ClientName") ? std::optional(os::env("ClientName")) : std::nullopt,
                           os::computerName(), true);
}

// Empty text has no character to object to and gives false, so a caller that needs a number must
// test for emptiness as well. A sign or a blank counts as a non-digit: "-1" gives true.
bool HasNonDigit(const QString& text) {
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return true;
    return false;
}

QString trimControls(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    // Stopping at begin matters for text made of blanks alone: the first loop has then reached the
    // end, and the result is empty.
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// Works in two passes, digits to bytes and bytes to characters: "41004200" gives the bytes 41 00
// 42 00 and then "AB". An odd digit or byte left at the end is dropped by the loop conditions.
QString HexToWideText(const QByteArray& hex) {
    try {
        QByteArray bytes;
        bytes.reserve(hex.size() / 2);
        for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
            const int hi = hexDigit(static_cast<unsigned char>(hex.at(i)));
            const int lo = hexDigit(static_cast<unsigned char>(hex.at(i + 1)));
            if (hi < 0 || lo < 0)
                break;
            bytes.append(char(hi * 16 + lo));
        }
        QString out;
        out.reserve(bytes.size() / 2);
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
            const auto lo = static_cast<unsigned char>(bytes.at(i));
            const auto hi = static_cast<unsigned char>(bytes.at(i + 1));
            out.append(QChar(char16_t(lo | (hi << 8))));
        }
        return out;
    } catch (...) {
        return {};
    }
}

// Tags are sought in ascending order, whatever the order of the vector. With widths 20, 30 and 25
// for tags 0, 1 and 2, and tag 1 invisible, tag 0 goes to 0 and tag 2 to 20.
void arrangeToolbarItems(std::vector<ToolbarItem>& items) {
    int position = 0;
    const int count = int(items.size());
    for (int tag = 0; tag < count; ++tag) {
        for (ToolbarItem& item : items) {
            if (item.tag != tag)
                continue;
            if (item.visible) {
                item.left = position;
                position += item.width;
            }
            // Leaves after the first control of this tag, visible or not, so a second one with the
            // same tag keeps its place and takes no room.
            break;
        }
    }
}

} // namespace pcr1
