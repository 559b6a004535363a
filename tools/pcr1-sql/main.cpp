// pcr1-sql [--bind NAME=VALUE]... DATABASE STATEMENT...
//
// Runs Oracle-dialect statements, in order, on one connection through the database layer, and
// prints for each statement that returns rows a header line and one tab-separated line per row.
// The first error goes to standard error and ends the run with a non-zero status.
#include "hostdb/EmbeddedRoutines.h"
#include "platform/Error.h"
#include "platform/db/OracleFunctions.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

using namespace pcr1;

namespace {

int usage() {
    std::fputs("uso: pcr1-sql [--bind NOME=VALOR]... BANCO COMANDO...\n"
               "  BANCO: sqlite:CAMINHO ou um caminho de arquivo SQLite\n"
               "  COMANDO: SQL no dialeto Oracle; cada um é executado em ordem na mesma conexão\n"
               "  --bind: valor de :NOME em todo comando que o usa; números inteiros ou decimais\n"
               "          (com ponto) vão como números, o resto como texto, vazio como nulo\n",
               stderr);
    return 2;
}

// A bind value from the command line: numbers as numbers, everything else as text.
Value bindValue(const QString& text) {
    if (text.isEmpty())
        return Value();
    bool ok = false;
    const qlonglong i = text.toLongLong(&ok);
    if (ok)
        return Value(i);
    if (!text.contains(QLatin1Char(',')) && !text.startsWith(QLatin1Char('+'))) {
        const double d = text.toDouble(&ok);
        if (ok)
            return Value(d);
    }
    return Value(text);
}

// Machine-readable text of a value: no locale, tabs and line breaks escaped.
QString cell(const Value& v) {
    if (v.isNull())
        return QString();
    QString s;
    if (v.isDateTime())
        s = db::oracle::storedDate(v.toDateTime());
    else if (v.isInteger())
        s = QString::number(v.toInt64());
    else if (v.isNumeric())
        s = db::oracle::numberText(v.toDouble());
    else
        s = v.toString();
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    s.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return s;
}

void print(const QString& line) {
    const QByteArray b = line.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    std::vector<db::Bind> binds;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--help"))
            return usage(), 0;
        QString atribuicao;
        if (opt == QLatin1String("--bind") && !args.isEmpty())
            atribuicao = args.takeFirst();
        else if (opt.startsWith(QLatin1String("--bind=")))
            atribuicao = opt.mid(7);
        else
            return usage();
        const int eq = int(atribuicao.indexOf(QLatin1Char('=')));
        if (eq <= 0)
            return usage();
        QString name = atribuicao.left(eq);
        if (name.startsWith(QLatin1Char(':')))
            name = name.mid(1);
        binds.push_back(db::Bind{name, bindValue(atribuicao.mid(eq + 1)), db::FieldType::Text});
    }
    if (args.size() < 2)
        return usage();

    hostdb::registerEmbeddedRoutines();
    db::Connection conn;
    conn.setDriver(QStringLiteral("SQLite"));
    conn.setParam(QStringLiteral("Database"), args.takeFirst());
    try {
        conn.open();
        for (const QString& sql : args) {
            // Only the binds this statement names: the layer reports a missing one itself.
            const db::Result r = conn.execute(sql, binds);
            if (r.columns.empty())
                continue;
            QStringList header;
            for (const db::Column& c : r.columns)
                header << c.name;
            print(header.join(QLatin1Char('\t')));
            for (const db::Row& row : r.rows) {
                QStringList cells;
                for (const Value& v : row)
                    cells << cell(v);
                print(cells.join(QLatin1Char('\t')));
            }
        }
    } catch (const Error& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "pcr1-sql: %s\n", e.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
