#pragma once

#include "platform/Error.h"
#include "platform/db/Backend.h"
#include "platform/db/Connection.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace pcr1::test {

// A database that records what it is asked and answers from a script: lets the tests see the
// exact statements, their order and their binds on any dialect.
struct Recorded {
    QString sql;
    std::vector<db::Bind> binds;
    Value bind(const QString& name) const {
        for (const auto& b : binds)
            if (b.name.compare(name, Qt::CaseInsensitive) == 0)
                return b.value;
        return Value::empty();
    }
};

struct RecordingScript {
    db::Dialect dialect = db::Dialect::Oracle;
    std::vector<Recorded> statements;
    QMap<QString, QString> openedWith;
    int opens = 0;
    // Answers a statement; may throw DbError.
    std::function<db::Result(const QString& sql, const std::vector<db::Bind>&)> answer;
    QString openError;
};

class RecordingBackend : public db::Backend {
public:
    explicit RecordingBackend(RecordingScript& script) : m_s(script) {}
    db::Dialect dialect() const override { return m_s.dialect; }
    void open(const QMap<QString, QString>& params) override {
        if (!m_s.openError.isEmpty())
            throw DbError(m_s.openError);
        m_s.openedWith = params;
        ++m_s.opens;
        m_open = true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    db::Result execute(const QString& sql, const std::vector<db::Bind>& binds, db::Stats& stats) override {
        ++stats.roundTrips;
        m_s.statements.push_back(Recorded{sql, binds});
        return m_s.answer ? m_s.answer(sql, binds) : db::Result{};
    }
    void begin() override {}
    void commit() override {}
    void rollback() override {}
    bool inTransaction() const override { return false; }

private:
    RecordingScript& m_s;
    bool m_open = false;
};

// Registers driver `name` answering from `script` (which must outlive the connections).
inline void registerRecordingDriver(const QString& name, RecordingScript& script) {
    db::Connection::registerDriver(name, [&script] { return std::make_unique<RecordingBackend>(script); });
}

// A one-row, one-column answer.
inline db::Result oneValue(const QString& column, const Value& v) {
    db::Result r;
    r.columns.push_back(db::Column{column, db::FieldType::Unknown});
    r.rows.push_back({v});
    return r;
}

} // namespace pcr1::test
