#pragma once

// Shared by the search dialog tests: a small table in an in-memory database, a recorder of
// message boxes, and a way to act on a modal dialog once it is up.

#include "dialogs/TF_PesquisaGlobal7.h"
#include "dialogs/TF_PesquisaGlobal7Model.h"
#include "library/ScriptedDoor.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace pcr1::test {

// ITENS: CODIGO, NOME, ATIVO; rows chosen to trip quoting, patterns and the active filter.
class SearchDb {
public:
    SearchDb() {
        conn.setDriver(QStringLiteral("SQLite"));
        conn.setParam(QStringLiteral("Database"), QStringLiteral(":memory:"));
        conn.open();
        db::execute(conn, QStringLiteral("CREATE TABLE ITENS (CODIGO NUMBER(5,0), NOME VARCHAR2(40), "
                                         "ATIVO NUMBER(1,0))"));
        const struct {
            int codigo;
            const char* nome;
            int ativo;
        } rows[] = {{1, "ABACATE", 1}, {2, "CABRA", 1}, {3, "O'BRIEN", 1},      {4, "LABRADOR", 0},
                    {5, "50%", 1},     {6, "50X", 1},   {7, "x' OR 1=1 --", 1}, {8, "banana", 0}};
        for (const auto& r : rows)
            db::execute(conn, QStringLiteral("INSERT INTO ITENS (CODIGO, NOME, ATIVO) VALUES (:c, :n, :a)"),
                        {{QStringLiteral("c"), Value(r.codigo)},
                         {QStringLiteral("n"), Value(QString::fromUtf8(r.nome))},
                         {QStringLiteral("a"), Value(r.ativo)}});
    }
    int count() { return db::selectValue(conn, QStringLiteral("SELECT COUNT(*) FROM ITENS")).toInt(); }

    db::Connection conn;
};

// Answers the message boxes through the scripted modal door (OK) and keeps their texts.
struct MessageRecorder {
    MessageRecorder() {
        door.onShown = [this](const QString& text) { texts << text; };
    }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;
    modal::ScriptedDoor door;
    modal::ScopedDoor installed{door};
    QStringList texts;
};

// Runs `steps` once the dialog is up; a dialog the steps left open is then cancelled, so a test
// that expected it to close on its own fails instead of waiting for ever.
inline void whenOpened(TF_PesquisaGlobal7& dialog, std::function<void()> steps) {
    // Steps left over from an Open that never showed the dialog do not run at the next one.
    QObject::disconnect(&dialog, &TF_PesquisaGlobal7::opened, nullptr, nullptr);
    auto link = std::make_shared<QMetaObject::Connection>();
    *link = QObject::connect(&dialog, &TF_PesquisaGlobal7::opened, &dialog, [&dialog, steps, link] {
        QObject::disconnect(*link);
        steps();
        if (dialog.isVisible())
            dialog.reject();
    });
}

// The values of one result column of the rows in the grid.
inline QStringList columnTexts(const TF_PesquisaGlobal7& dialog, const QString& column) {
    QStringList out;
    const auto& cols = dialog.model()->resultColumns();
    int c = -1;
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].name.compare(column, Qt::CaseInsensitive) == 0)
            c = int(i);
    if (c < 0)
        return {QStringLiteral("<no column %1>").arg(column)};
    for (const db::Row& r : dialog.model()->resultRows())
        out << r[size_t(c)].toString();
    return out;
}

} // namespace pcr1::test
