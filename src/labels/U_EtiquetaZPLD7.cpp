/*
 * Turns a stored ZPL layout into printed labels. PrintLabelWithQueryParams turns binds into a
 * parameter list, and PrintLayoutLabel picks the template for the printer's resolution, runs the
 * layout's query and sends one filled template per row. fillTemplate replaces the column
 * placeholders and escapes values the printer would otherwise read as commands.
 * PrintMarkingLayoutUsed wraps the printing so that the layout's date of use is recorded even when
 * it fails. A LayoutLabelCache, when given, spares the layout and resolution lookups, provided the
 * caller has first called serves to tie it to the current session, layout and company.
 */
#include "labels/U_EtiquetaZPLD7.h"

#include "labels/LabelOutput.h"
#include "library/U_VEXOR7.h"
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "platform/db/ReadOnly.h"
#include "platform/db/SqlLexer.h"
#include "platform/os/CodePage.h"
#include "platform/os/Os.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

namespace pcr1::labels {

// --- TParametrosEtiquetaList ------------------------------------------------------------------

int TParametrosEtiquetaList::Add(PParametrosEtiqueta Value) {
    // The list holds the entry in a smart pointer from here on, so the caller must not delete it.
    m_items.emplace_back(Value);
    // The result is the zero-based position of the new entry, usable with Get: 0 for the first one
    // added.
    return int(m_items.size()) - 1;
}

int TParametrosEtiquetaList::Add(TParametrosEtiqueta entry) {
    return Add(new TParametrosEtiqueta(std::move(entry)));
}

PParametrosEtiqueta TParametrosEtiquetaList::Get(int Index) const {
    // Valid positions run from 0 to Count() - 1, so an empty list refuses every index.
    if (Index < 0 || Index >= Count())
        throw Error(QStringLiteral("Índice da lista fora dos limites (%1)").arg(Index));
    return m_items[size_t(Index)].get();
}

PParametrosEtiqueta TParametrosEtiquetaList::GetParam(const QString& ParamName) const {
    // Names match without regard to case and the first match wins when a name was added twice. The
    // pointer returned still belongs to the list; null means the name is absent, which
    // PrintLayoutLabel turns into an error.
    const QString wanted = ParamName.toUpper();
    for (const auto& p : m_items)
        if (p->nome.toUpper() == wanted)
            return p.get();
    return nullptr;
}

// --- Helpers ------------------------------------------------------------------------------------

QString layoutIdText(double id) {
    // Whole ids print without decimals, 12.0 as "12". The 1e15 bound keeps the cast to qint64 in
    // range and exact; fractions, larger numbers, infinities and NaN take the general form below.
    if (std::isfinite(id) && id == std::floor(id) && std::fabs(id) < 1e15)
        return QString::number(qint64(id));
    QString s = QString::number(id, 'g', 15);
    // QString::number writes a point, so 12.5 becomes "12,5" where the decimal separator is a
    // comma.
    s.replace(QLatin1Char('.'), Value::decimalSeparator());
    return s;
}

QStringList sqlParameterNames(const QString& sql) {
    // Layout text is only looked into here: what it gets wrong, the database reports when it runs.
    return db::sqlBindNames(sql, db::SqlLexer::Unterminated::RunsToEnd);
}

Value valueAs(const Value& v, db::FieldType type) {
    // A null loses its type here, so a caller that binds the result must pass the type separately,
    // as bindTyped does with bindNull.
    if (v.isNull())
        return Value();
    switch (type) {
    case db::FieldType::Int8:
        return Value::ofInteger(v.toInt64(), Value::Type::Int8);
    case db::FieldType::Int16:
        return Value::ofInteger(v.toInt64(), Value::Type::Int16);
    case db::FieldType::Int32:
        return Value::ofInteger(v.toInt64(), Value::Type::Int32);
    case db::FieldType::Int64:
        return Value::ofInteger(v.toInt64(), Value::Type::Int64);
    case db::FieldType::Double:
        return Value(v.toDouble());
    case db::FieldType::DateTime:
        return Value(v.toDateTime());
    case db::FieldType::Text:
        return Value(v.toString());
    case db::FieldType::Unknown:
    case db::FieldType::Blob:
        break;
    }
    // Unknown and Blob have no conversion, so the value goes back as it came.
    return v;
}

// Gives the column type under which a value can be bound. UInt32 goes to Int64 because its upper
// half does not fit in Int32, and a value without a type of its own is taken as Text.
db::FieldType fieldTypeOf(const Value& v) {
    switch (v.type()) {
    case Value::Type::Int8:
    case Value::Type::UInt8:
        return db::FieldType::Int8;
    case Value::Type::Int16:
    case Value::Type::UInt16:
        return db::FieldType::Int16;
    case Value::Type::Bool:
    case Value::Type::Int32:
        return db::FieldType::Int32;
    case Value::Type::UInt32:
    case Value::Type::Int64:
        return db::FieldType::Int64;
    case Value::Type::Single:
    case Value::Type::Double:
    case Value::Type::Currency:
        return db::FieldType::Double;
    case Value::Type::DateTime:
        return db::FieldType::DateTime;
    case Value::Type::Text:
        return db::FieldType::Text;
    case Value::Type::Empty:
    case Value::Type::Null:
        break;
    }
    return db::FieldType::Text;
}

namespace {

void bindTyped(db::Query& q, const QString& name, const Value& v, db::FieldType type) {
    // Converting first lets one null test cover both cases; the declared type still reaches the
    // database with a null.
    const Value typed = valueAs(v, type);
    if (typed.isNull())
        q.bindNull(name, type);
    else
        q.bind(name, typed);
}

} // namespace

namespace {

bool holdsCommandCharacters(const QString& v) {
    return v.contains(QLatin1Char('^')) || v.contains(QLatin1Char('~'));
}

qsizetype lastIndexCi(const QString& text, QLatin1String what, qsizetype before) {
    // QString::lastIndexOf counts a negative start from the end of the text, so a placeholder at
    // position 0, searched from -1, would find commands that come after it.
    return before < 0 ? -1 : text.lastIndexOf(what, before, Qt::CaseInsensitive);
}

// Puts `value` at [pos, pos + len) of a ZPL label so that the printer takes it as text. Inside a
// field's data the command characters (and the field's hex indicator) go as ^FH escapes, adding
// ^FH to the field when it has none; anywhere else a value holding them is refused. A value
// without them, outside a ^FH field, goes in byte for byte.
void putValue(QString& label, qsizetype pos, qsizetype len, const QString& value, const QString& column,
              const QString& layoutId) {
    // The nearest ^FD or ^FV before the placeholder opens field data, unless a ^FS closed it in
    // between. In ^FO10,10^FD<<A>>^FS the placeholder is in data, as ^FD stands at 8 and no ^FS
    // precedes it.
    const qsizetype fd = std::max(lastIndexCi(label, QLatin1String("^FD"), pos - 1),
                                  lastIndexCi(label, QLatin1String("^FV"), pos - 1));
    const qsizetype fs = lastIndexCi(label, QLatin1String("^FS"), pos - 1);
    const bool inData = fd >= 0 && fd > fs;
    qsizetype fh = -1;
    QChar indicator = QLatin1Char('_');
    if (inData) {
        // The field starts just past the three characters of the previous ^FS, or at the start of
        // the label. Only a ^FH between there and the data applies to this field.
        const qsizetype fieldStart = fs < 0 ? 0 : fs + 3;
        fh =
            label.mid(fieldStart, fd - fieldStart).lastIndexOf(QLatin1String("^FH"), -1, Qt::CaseInsensitive);
        if (fh >= 0) {
            fh += fieldStart;
            const qsizetype at = fh + 3;
            // The character after ^FH is its optional indicator. When another command follows at
            // once, the underscore set above remains, which is the ZPL default.
            if (at < fd && label.at(at) != QLatin1Char('^') && label.at(at) != QLatin1Char('~'))
                indicator = label.at(at);
        }
    }
    // In a field that has ^FH, the indicator inside a value would start an escape too, so it needs
    // escaping even when the value has no caret or tilde.
    const bool needsEscape = holdsCommandCharacters(value) || (fh >= 0 && value.contains(indicator));
    if (!needsEscape) {
        label.replace(pos, len, value);
        return;
    }
    if (!inData)
        throw Error(QStringLiteral("O valor da coluna ") + column +
                    QStringLiteral(" contém caracteres de comando ZPL (^ ou ~) fora do texto de um campo "
                                   "(^FD) no Layout Etiqueta (") +
                    layoutId + QStringLiteral("): etiqueta não impressa. Por favor verifique."));
    if (fh < 0) {
        // The indicator must not already appear in the field's own text, or that text would be
        // read as escapes.
        qsizetype end = label.indexOf(QLatin1String("^FS"), fd, Qt::CaseInsensitive);
        if (end < 0)
            end = label.size();
        // The value is included in the search, so the indicator chosen appears neither in the
        // field's existing text nor in what is about to be put there.
        const QString data = label.mid(fd + 3, end - fd - 3) + value;
        indicator = QChar();
        for (const char c : {'_', '\\', '#', '!', '|', '@', '%', '&', '`', '$'})
            if (!data.contains(QLatin1Char(c))) {
                indicator = QLatin1Char(c);
                break;
            }
        // Reached when all ten candidates already occur in the data; the label is then refused
        // rather than printed with altered text.
        if (indicator.isNull())
            throw Error(QStringLiteral("O valor da coluna ") + column +
                        QStringLiteral(" contém caracteres de comando ZPL (^ ou ~) que não podem ser "
                                       "impressos como texto no Layout Etiqueta (") +
                        layoutId + QStringLiteral("): etiqueta não impressa. Por favor verifique."));
        const QString fhCommand = QStringLiteral("^FH") + indicator;
        // Goes in right before ^FD, which moves the placeholder to the right, so pos has to move
        // by the same amount before the replacement below.
        label.insert(fd, fhCommand);
        pos += fhCommand.size();
    }
    QString escaped;
    escaped.reserve(value.size() + 8);
    // Each special character becomes the indicator and two uppercase hex digits. Putting 5^6 in
    // ^FD<<A>>^FS gives ^FH_^FD5_5E6^FS.
    for (const QChar c : value) {
        if (c == QLatin1Char('^') || c == QLatin1Char('~') || c == indicator)
            escaped += indicator + QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            escaped += c;
    }
    label.replace(pos, len, escaped);
}

// Every occurrence of `placeholder`, ignoring case, gets `value`; what was put is not searched
// again.
void replaceAll(QString& label, const QString& placeholder, const QString& value, const QString& column,
                const QString& layoutId) {
    qsizetype from = 0;
    while (true) {
        const qsizetype pos = label.indexOf(placeholder, from, Qt::CaseInsensitive);
        if (pos < 0)
            return;
        const qsizetype before = label.size();
        putValue(label, pos, placeholder.size(), value, column, layoutId);
        // Continues right after the text just put, counting all growth, including an inserted ^FH.
        // In the example of 5^6 the label grows from 11 to 15 characters, so from is 3 + 5 + 4 =
        // 12, the position of ^FS. A value that contains its own placeholder therefore cannot loop
        // forever.
        from = pos + placeholder.size() + (label.size() - before);
    }
}

} // namespace

QString fillTemplate(const QString& templ, const std::vector<db::Column>& columns, const db::Row& row,
                     const QString& layoutId) {
    // Works on a copy, so the same template serves the next row. Columns are handled in query
    // order, each in its plain and its UNICODE form.
    QString label = templ;
    for (size_t i = 0; i < columns.size() && i < row.size(); ++i) {
        const QString& name = columns[i].name;
        const QString plain = QLatin1String("<<") + name + QLatin1String(">>");
        // The test needs one occurrence in the column's exact case; once it is found, replaceAll
        // also fills those written in another case.
        if (label.contains(plain, Qt::CaseSensitive))
            replaceAll(label, plain, row[i].toString(), name, layoutId);
        const QString wide = QLatin1String("<<UNICODE ") + name + QLatin1String(">>");
        if (label.contains(wide, Qt::CaseSensitive))
            replaceAll(label, wide, HexToWideText(os::toCp1252(row[i].toString())), name, layoutId);
    }
    return label;
}

void checkReadOnlyQuery(const QString& sql, const QString& layoutId) {
    // An empty reason means the statement is accepted as a query; otherwise the reason is quoted
    // in the error. Callers run this before the statement is executed.
    const QString why = db::readOnlyRefusal(sql);
    if (!why.isEmpty())
        throw Error(
            QStringLiteral("O SQL do Layout de Etiqueta (") + layoutId +
            QStringLiteral(") não é uma consulta: a etiqueta só lê dados e o comando foi recusado sem ser "
                           "executado (") +
            why + QStringLiteral("). Por favor verifique."));
}

// --- Date of use ----------------------------------------------------------------------------------

void PrintMarkingLayoutUsed(db::Connection& connection, const LabelSink& sink, double layoutId,
                            const std::function<void()>& print, const LaterWork& later) {
    // Sinks that do not use layouts only run the print, and no date is recorded.
    if (!sink.usesLayouts()) {
        print(); // a preview uses nothing
        return;
    }
    if (later) {
        // The deferred work runs after this call may have returned, so it captures a pointer and
        // the id by value. The connection must stay alive until that work has run.
        db::Connection* conn = &connection;
        try {
            print();
        } catch (...) {
            // After a failed print the date is still queued, but its own failure is swallowed,
            // since the print error rethrown below is the one to report.
            later([conn, layoutId] {
                try {
                    pcr1::MarkLayoutUsed(*conn, layoutId);
                } catch (...) {
                }
            });
            throw;
        }
        // After a good print, a failure to record is not swallowed: it reaches whoever runs the
        // deferred work.
        later([conn, layoutId] { pcr1::MarkLayoutUsed(*conn, layoutId); });
        return;
    }
    try {
        print();
    } catch (...) {
        // The first error is the one worth showing; a failure to record the date adds nothing.
        try {
            pcr1::MarkLayoutUsed(connection, layoutId);
        } catch (...) {
        }
        throw;
    }
    // With no deferral, an error here reaches the caller although the label has already been
    // printed.
    pcr1::MarkLayoutUsed(connection, layoutId);
}

// --- Layout labels ------------------------------------------------------------------------------

bool LayoutLabelCache::serves(const db::Connection& connection, double layout, const QString& companyCode) {
    // All three keys must match. Otherwise the whole cache is emptied before the new keys are
    // stored, so no resolution or SQL of another layout or company survives, and false tells the
    // caller it starts empty.
    if (session == connection.sessionNumber() && layoutId == layout && company == companyCode)
        return true;
    *this = {};
    session = connection.sessionNumber();
    layoutId = layout;
    company = companyCode;
    return false;
}

bool PrintLayoutLabel(db::Connection& conn, LabelSink& sink, const TParametrosEtiquetaList& list,
                      const QString& port, double layoutId, LayoutLabelCache* cache, const LaterWork& later) {
    const QString id = layoutIdText(layoutId);

    // Stays at "1", the 203 dpi template, when the station has no parameter row.
    QString resolution = QStringLiteral("1");
    if (cache && cache->resolution) {
        resolution = *cache->resolution;
    } else {
        db::Query q(conn);
        q.addLine(QStringLiteral(" select B.RESOLUCAO_IMPRESSORA_ZEBRA "));
        q.addLine(QStringLiteral("   from vexor_pcp.parametro_balanca b "));
        q.addLine(QStringLiteral("  where b.codigo_empresa = VEXOR.PKG_VEXOR.Get_Empresa "));
        q.addLine(QStringLiteral("    and b.estacao = :estacao "));
        q.bind(QStringLiteral("estacao"), Value(LabelStationName()));
        q.open();
        if (!q.isEmpty())
            resolution = q.field(QStringLiteral("RESOLUCAO_IMPRESSORA_ZEBRA")).toString();
        if (cache)
            cache->resolution = resolution;
    }
    // The sink has the last word on the resolution. This comes after the cache is filled, so the
    // cache keeps the station's own setting and another sink can still decide differently.
    resolution = sink.resolutionFor(resolution);

    QString layoutSql, templ;
    {
        LayoutLabelCache::Layout lido;
        if (cache && cache->layout) {
            lido = *cache->layout;
        } else {
            db::Query q(conn);
            q.addLine(QStringLiteral(
                "SELECT L.SQL, L.LAYOUT_ETIQUETA, L.LAYOUT_ETIQUETA_300dpi, L.LAYOUT_ETIQUETA_600dpi "));
            q.addLine(QStringLiteral("  FROM VEXOR_VEN.LAYOUT_EXP L "));
            q.addLine(QStringLiteral(" WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT_EXP "));
            q.addLine(QStringLiteral("   AND L.NOVO_LAYOUT = 1 "));
            q.bind(QStringLiteral("ID_LAYOUT_EXP"), Value(layoutId));
            q.open();
            // A layout that exists but does not have NOVO_LAYOUT = 1 ends here too, as not found.
            if (q.isEmpty())
                throw Error(QStringLiteral("Layout Etiqueta (") + id +
                            QStringLiteral(") não localizado. Por favor verifique."));
            lido = {q.field(QStringLiteral("SQL")).toString(),
                    q.field(QStringLiteral("LAYOUT_ETIQUETA")).toString(),
                    q.field(QStringLiteral("LAYOUT_ETIQUETA_300dpi")).toString(),
                    q.field(QStringLiteral("LAYOUT_ETIQUETA_600dpi")).toString()};
        }
        auto check = [&](bool failed, const QString& what) {
            if (failed)
                throw Error(QStringLiteral("O campo ") + what + QStringLiteral(" do Layout Etiqueta (") + id +
                            QStringLiteral(") está vazio. Por favor verifique."));
        };
        const QString& t203 = lido.t203;
        const QString& t300 = lido.t300;
        const QString& t600 = lido.t600;
        layoutSql = lido.sql;
        check(layoutSql.trimmed().isEmpty(), QStringLiteral("Comando SQL"));
        // Only the template about to be used must be filled in: with resolution "2", an empty 203
        // dpi template does not matter.
        check(resolution == QLatin1String("1") && t203.trimmed().isEmpty(),
              QStringLiteral("Código ZPL 203 dpi"));
        check(resolution == QLatin1String("2") && t300.trimmed().isEmpty(),
              QStringLiteral("Código ZPL 300 dpi"));
        check(resolution == QLatin1String("3") && t600.trimmed().isEmpty(),
              QStringLiteral("Código ZPL 600 dpi"));
        // Checked on each call, also for a layout taken from the cache, and before the layout is
        // stored, so one that fails a check is never cached by this call.
        checkReadOnlyQuery(layoutSql, id);
        if (cache)
            cache->layout = lido;
        if (resolution == QLatin1String("1"))
            templ = t203;
        else if (resolution == QLatin1String("2"))
            templ = t300;
        else if (resolution == QLatin1String("3"))
            templ = t600;
    }

    // From here on the layout counts as used, whatever happens.
    PrintMarkingLayoutUsed(
        conn, sink, layoutId,
        [&] {
            db::Query q(conn, layoutSql);
            const QStringList params = sqlParameterNames(layoutSql);
            for (const QString& name : params) {
                // Every parameter in the layout's SQL must be in the list; an unknown one stops
                // the label before the query runs.
                const PParametrosEtiqueta p = list.GetParam(name);
                if (!p)
                    throw Error(QStringLiteral("Parâmetro (") + name +
                                QStringLiteral(") informado no SQL do Layout de Etiqueta (") + id +
                                QStringLiteral(") não previsto na Rotina de Impressão"));
                bindTyped(q, name, p->valor, p->tipoDados);
            }
            {
                // Whatever the layout holds, its query cannot write.
                db::ReadOnlyScope readOnly(conn);
                q.open();
            }
            // One label per row, so a query without rows prints nothing and raises no error. If a
            // later row fails, labels already sent are not taken back.
            for (const db::Row& row : q.rows())
                SendToPrinter(sink, fillTemplate(templ, q.columns(), row, id), port);
        },
        later);
    // There is no false result: failures leave as exceptions.
    return true;
}

bool PrintLabelWithQueryParams(db::Connection& connection, LabelSink& sink, const QString& sql,
                               const std::vector<db::Bind>& binds, const QString& port, double layoutId,
                               LayoutLabelCache* cache, const LaterWork& later) {
    TParametrosEtiquetaList list;
    // The given sql serves only to collect names; the statement that runs is the one
    // PrintLayoutLabel reads for layoutId. A parameter found only there is refused as not
    // foreseen.
    const QStringList names = sqlParameterNames(sql);
    for (const QString& name : names) {
        TParametrosEtiqueta p;
        p.nome = name;
        for (const db::Bind& b : binds) {
            if (b.name.compare(name, Qt::CaseInsensitive) == 0) {
                p.valor = b.value;
                // A null value cannot tell its type, so the bind's nullType is used; otherwise the
                // type follows from the value itself.
                p.tipoDados = b.value.isNull() ? b.nullType : fieldTypeOf(b.value);
                break;
            }
        }
        // A name without a matching bind is added as well, with the entry's default value, so
        // PrintLayoutLabel finds it and does not refuse it.
        list.Add(std::move(p));
    }
    return PrintLayoutLabel(connection, sink, list, port, layoutId, cache, later);
}

} // namespace pcr1::labels
