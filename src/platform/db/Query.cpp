#include "platform/db/Query.h"

#include "platform/Error.h"

namespace pcr1::db {

Query::Query(Connection& connection) : m_conn(&connection) {}
Query::Query(Connection& connection, const QString& sql) : m_conn(&connection) {
    setSql(sql);
}

void Query::setSql(const QString& sql) {
    close();
    m_lines = QStringList{sql};
}
void Query::addLine(const QString& line) {
    close();
    m_lines.append(line);
}
void Query::clearSql() {
    close();
    m_lines.clear();
}

void Query::bind(const QString& name, const Value& value) {
    const QString n = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    for (Bind& b : m_binds) {
        if (b.name.compare(n, Qt::CaseInsensitive) == 0) {
            b.value = value;
            return;
        }
    }
    m_binds.push_back(Bind{n, value, FieldType::Text});
}

void Query::bindNull(const QString& name, FieldType type) {
    bind(name, Value());
    for (Bind& b : m_binds)
        if (b.name.compare(name, Qt::CaseInsensitive) == 0)
            b.nullType = type;
}

void Query::open() {
    close();
    m_result = m_conn->execute(sql(), m_binds);
    m_active = true;
    m_pos = 0;
}

long long Query::execute() {
    close();
    m_result = m_conn->execute(sql(), m_binds);
    return m_result.rowsAffected;
}

void Query::close() {
    m_active = false;
    m_pos = 0;
    m_result = Result{};
}

bool Query::locate(const QString& column, const Value& value) {
    const int c = columnIndex(column);
    if (c < 0)
        return false;
    for (int i = 0; i < int(m_result.rows.size()); ++i) {
        if (m_result.rows[size_t(i)][size_t(c)] == value) {
            m_pos = i;
            return true;
        }
    }
    return false;
}

int Query::columnIndex(const QString& name) const {
    for (int i = 0; i < int(m_result.columns.size()); ++i)
        if (m_result.columns[size_t(i)].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Value Query::field(const QString& name) const {
    const int c = columnIndex(name);
    if (c < 0)
        throw DbError(QStringLiteral("Campo '%1' não encontrado").arg(name));
    return field(c);
}

Value Query::field(int index) const {
    if (index < 0 || index >= fieldCount())
        throw DbError(QStringLiteral("Campo de índice %1 não existe").arg(index));
    if (eof())
        return Value();
    return m_result.rows[size_t(m_pos)][size_t(index)];
}

Value selectValue(Connection& c, const QString& sql, const std::vector<Bind>& binds) {
    Result r = c.execute(sql, binds);
    if (r.rows.empty() || r.rows.front().empty())
        return Value();
    return r.rows.front().front();
}

long long execute(Connection& c, const QString& sql, const std::vector<Bind>& binds) {
    return c.execute(sql, binds).rowsAffected;
}

} // namespace pcr1::db
