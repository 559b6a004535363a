#pragma once

#include "platform/db/Connection.h"

#include <QStringList>

namespace pcr1::db {

// A statement on a connection with named binds and an in-memory result, read by column name
// (case-insensitive) or position. Mirrors the host client's query component: set the text,
// set the parameters, open (rows) or execute (no rows), walk the rows.
class Query {
public:
    explicit Query(Connection& connection);
    explicit Query(Connection& connection, const QString& sql);

    Connection& connection() const { return *m_conn; }

    // Text, as lines joined with newlines.
    void setSql(const QString& sql);
    void addLine(const QString& line);
    void clearSql();
    QString sql() const { return m_lines.size() == 1 ? m_lines.front() : m_lines.join(QLatin1Char('\n')); }

    // Binds. A bind set to an empty text binds as null (Oracle: '' is null).
    void bind(const QString& name, const Value& value);
    void bindNull(const QString& name, FieldType type);
    void clearBinds() { m_binds.clear(); }

    void open();         // runs the statement and keeps its rows; positions on the first
    long long execute(); // runs the statement; returns rows affected
    void close();
    bool isActive() const { return m_active; }

    // Rows.
    bool eof() const { return !m_active || m_pos >= int(m_result.rows.size()); }
    bool isEmpty() const { return !m_active || m_result.rows.empty(); }
    int recordCount() const { return int(m_result.rows.size()); }
    int recNo() const { return m_pos; } // 0-based
    void first() { m_pos = 0; }
    void next() { ++m_pos; }
    void prior() { m_pos = m_pos > 0 ? m_pos - 1 : 0; }
    void last() { m_pos = m_result.rows.empty() ? 0 : int(m_result.rows.size()) - 1; }
    void setRecNo(int pos) { m_pos = pos; }
    // Moves to the first row whose column equals the value (Value rules); false keeps the position.
    bool locate(const QString& column, const Value& value);

    // Fields of the current row. An unknown column name raises DbError.
    Value field(const QString& name) const;
    Value field(int index) const;
    bool hasField(const QString& name) const { return columnIndex(name) >= 0; }
    int columnIndex(const QString& name) const;
    int fieldCount() const { return int(m_result.columns.size()); }
    const std::vector<Column>& columns() const { return m_result.columns; }
    const std::vector<Row>& rows() const { return m_result.rows; }
    long long rowsAffected() const { return m_result.rowsAffected; }

private:
    Connection* m_conn;
    QStringList m_lines;
    std::vector<Bind> m_binds;
    Result m_result;
    bool m_active = false;
    int m_pos = 0;
};

// One-shot helpers for the common cases.
Value selectValue(Connection& c, const QString& sql, const std::vector<Bind>& binds = {});
long long execute(Connection& c, const QString& sql, const std::vector<Bind>& binds = {});

} // namespace pcr1::db
