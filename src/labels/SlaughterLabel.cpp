/*
 * Prints the identification label of one slaughter registration from a layout kept in the
 * database. PrintSlaughterLabel settles which registration is meant, checks the configured layout,
 * reads its SQL and binds the four known parameters. It then hands over to the template printing
 * in U_EtiquetaZPLD7 or to the record form here, which runs the layout's query once for its column
 * types and again wrapped in a generated SELECT whose cells are joined into lines. The caller's
 * state object carries the two screen flags, and both are cleared once a print attempt ends,
 * whether or not it succeeded.
 */
#include "labels/SlaughterLabel.h"

#include "labels/LabelOutput.h"
#include "labels/U_EtiquetaZPLD7.h"
#include "library/U_VEXOR7.h"
#include "platform/Error.h"
#include "platform/db/ReadOnly.h"

#include <QCoreApplication>

namespace pcr1::labels {

namespace {

const QString kLayoutMissing =
    QStringLiteral("É necessário informar o layout a ser impresso no programa \"Parâmetros Compra de Gado\" "
                   "- Aba \"Abate\" - "
                   "\"Rastreabilidade\" - \"Ponto de Controle\" - Campo \"Layout Etiqueta Identificação!");

// Decides whether a column is formatted by TO_CHAR with a numeric mask. DateTime and Text have
// their own branches in AppendLayoutFieldColumn, and whatever is left produces no output column.
bool isNumberType(db::FieldType t) {
    switch (t) {
    case db::FieldType::Int8:
    case db::FieldType::Int16:
    case db::FieldType::Int32:
    case db::FieldType::Int64:
    case db::FieldType::Double:
        return true;
    default:
        return false;
    }
}

// The values of the four label query parameters for this print.
struct LabelKeys {
    // Both keys start from the registration just made and are replaced together when a last label
    // or second copy is looked up, so they describe the same registration.
    Value idRegistroAbate;
    Value cracha;
};

// Binds those of the four label parameters that the statement uses.
std::vector<db::Bind> labelBinds(const QString& sql, const LabelKeys& keys, const SlaughterLabelState& s) {
    // A bind keeps the name as the statement spells it, while matching ignores case: for ":cracha"
    // the entry is named "cracha", typed Text. Parameters the statement does not use get no bind,
    // and names outside the four are left out here.
    std::vector<db::Bind> binds;
    const QStringList used = sqlParameterNames(sql);
    auto add = [&](const char* name, const Value& v, db::FieldType type) {
        for (const QString& u : used) {
            if (u.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                binds.push_back(db::Bind{u, valueAs(v, type), type});
                return;
            }
        }
    };
    add("ID_REGISTRO_ABATE", keys.idRegistroAbate, db::FieldType::Double);
    add("CRACHA", keys.cracha, db::FieldType::Text);
    // An invalid date is passed as a null typed DateTime.
    add("DATA_ABATE", s.dataAbate.isValid() ? Value(s.dataAbate) : Value(), db::FieldType::DateTime);
    add("EMPRESA", s.defaultCompany, db::FieldType::Double);
    return binds;
}

// Earlier binds are dropped first because printRecordForm runs one query object with two different
// statements.
void applyBinds(db::Query& q, const std::vector<db::Bind>& binds) {
    q.clearBinds();
    for (const db::Bind& b : binds) {
        if (b.value.isNull())
            q.bindNull(b.name, b.nullType);
        else
            q.bind(b.name, b.value);
    }
}

// Returns an already open query, so callers only test isEmpty and read fields. With bySequence it
// looks for the typed sequence; otherwise for the highest one of that date and company. When the
// day has no registration, MAX yields null, the comparison matches nothing and the result is
// empty.
db::Query registrationQuery(db::Connection& conn, const SlaughterLabelState& s, bool bySequence) {
    db::Query q(conn);
    q.addLine(QStringLiteral("SELECT R.*"));
    q.addLine(QStringLiteral("  FROM VEXOR_PEC.REGISTRO_ABATE R"));
    q.addLine(QStringLiteral(" WHERE R.DATA_ABATE = :data_abate"));
    q.addLine(QStringLiteral("   AND R.CODIGO_EMPRESA = :codigo_empresa"));
    if (bySequence) {
        q.addLine(QStringLiteral("   AND R.SEQUENCIA_ABATE = :sequencia_abate"));
        q.bind(QStringLiteral("sequencia_abate"), Value(s.sequenciaSegundaVia.toDouble()));
    } else {
        q.addLine(QStringLiteral("   AND R.SEQUENCIA_ABATE = (SELECT MAX(X.SEQUENCIA_ABATE)"));
        q.addLine(QStringLiteral("                              FROM VEXOR_PEC.REGISTRO_ABATE X"));
        q.addLine(QStringLiteral("                             WHERE X.DATA_ABATE = :data_abate"));
        q.addLine(QStringLiteral("                               AND X.CODIGO_EMPRESA = :codigo_empresa)"));
    }
    // The MAX form names this parameter twice, in the outer query and in the subquery; one bind by
    // name serves both.
    q.bind(QStringLiteral("data_abate"), Value(s.dataAbate));
    q.bind(QStringLiteral("codigo_empresa"), valueAs(s.defaultCompany, db::FieldType::Double));
    q.open();
    return q;
}

// Record lines have no field of their own to escape a value in: a value holding the printer's
// command characters would become commands, so the label is refused.
void refuseCommandCharacters(const db::Query& Q_Campos, const db::Query& Q_SQL, const QString& layoutId) {
    // Fixed text belongs to the layout itself and may carry ZPL commands, so only column values
    // are examined.
    if (!Q_Campos.field(QStringLiteral("TIPO")).is(QStringLiteral("V")))
        return;
    const QString C = Q_Campos.field(QStringLiteral("CONTEUDO")).toString();
    // A missing column needs no error here: AppendLayoutFieldColumn runs just before this for the
    // same field and throws for it.
    const int idx = Q_SQL.columnIndex(C);
    if (idx < 0)
        return;
    for (const db::Row& row : Q_SQL.rows()) {
        const QString v = row[size_t(idx)].toString();
        if (v.contains(QLatin1Char('^')) || v.contains(QLatin1Char('~')))
            throw Error(
                QStringLiteral("O valor da coluna ") + C +
                QStringLiteral(" contém caracteres de comando ZPL (^ ou ~) e o Layout Etiqueta (") +
                layoutId +
                QStringLiteral(") em registros não pode imprimi-lo como texto: etiqueta não impressa."));
    }
}

void printRecordForm(db::Connection& conn, LabelSink& sink, const QString& layoutSql,
                     const std::vector<db::Bind>& firstBinds, const LabelKeys& keys,
                     const SlaughterLabelState& s, double layoutId) {
    // The layout's query is run twice through the same object: first as written, to learn column
    // types and inspect values, then wrapped in the generated SELECT that formats each field. Both
    // runs happen before the sink is opened, so an SQL error leaves nothing printed and the
    // layout's date of use untouched.
    const QString id = layoutIdText(layoutId);
    checkReadOnlyQuery(layoutSql, id);
    db::Query Q_SQL(conn, layoutSql);
    {
        // Whatever the layout holds, its queries cannot write; the date of use is written after.
        db::ReadOnlyScope readOnly(conn);
        applyBinds(Q_SQL, firstBinds);
        Q_SQL.open();

        db::Query Q_Campos(conn);
        Q_Campos.addLine(QStringLiteral(
            "SELECT R.ORDEM ORDEM_REGISTRO, C.ID_LAYOUT_EXP_CAMPO, C.ID_LAYOUT_EXP_REGISTRO, C.ORDEM,"));
        Q_Campos.addLine(QStringLiteral("       C.TIPO, C.CONTEUDO, C.TAMANHO, C.FORMATO, C.NOME"));
        Q_Campos.addLine(QStringLiteral("  FROM VEXOR_VEN.LAYOUT_EXP_REGISTRO R"));
        Q_Campos.addLine(QStringLiteral(
            "  JOIN VEXOR_VEN.LAYOUT_EXP_CAMPO C ON C.ID_LAYOUT_EXP_REGISTRO = R.ID_LAYOUT_EXP_REGISTRO"));
        Q_Campos.addLine(QStringLiteral(" WHERE R.ID_LAYOUT_EXP = :ID_LAYOUT_EXP"));
        // WriteRecordLines starts a new line whenever the record changes, so the fields of one
        // record must come out next to each other.
        Q_Campos.addLine(QStringLiteral(" ORDER BY R.ORDEM, C.ORDEM"));
        Q_Campos.bind(QStringLiteral("ID_LAYOUT_EXP"),
                      Value::ofInteger(qint64(layoutId), Value::Type::Int32));
        Q_Campos.open();

        QString sql;
        for (Q_Campos.first(); !Q_Campos.eof(); Q_Campos.next()) {
            AppendLayoutFieldColumn(sql, Q_Campos, Q_SQL);
            refuseCommandCharacters(Q_Campos, Q_SQL, id);
        }
        // Without a usable field the statement still returns one null column per row, which makes
        // WriteRecordLines write one empty line for each row.
        if (sql.isEmpty())
            sql = QStringLiteral("SELECT NULL LINHA FROM (") + layoutSql + QLatin1Char(')');
        else
            sql += QStringLiteral("   FROM (") + layoutSql + QLatin1Char(')');

        Q_SQL.setSql(sql);
        // The parameter names are collected again from the wrapped text, since that is the
        // statement about to run.
        applyBinds(Q_SQL, labelBinds(sql, keys, s));
        Q_SQL.open();
    }

    // Q_SQL stays open after the read-only scope has ended; the lambda only walks the rows already
    // obtained.
    PrintMarkingLayoutUsed(
        conn, sink, layoutId,
        [&] {
            const std::unique_ptr<LabelLines> out = sink.open(s.portaImpressora, LabelEncoding::CodePage);
            WriteRecordLines(Q_SQL, [&](const QString& line) { out->writeLine(line); });
            out->close();
        },
        s.markUsedLater);
}

} // namespace

// Adds one RPAD column, which pads or cuts its text to TAMANHO characters, under an alias made
// from the record's order. For record 1, fixed text PESO and size 6, an empty sql becomes SELECT
// RPAD('PESO', 6) AS X1. Fields of one record share that alias, and WriteRecordLines uses it to
// put them on one line.
void AppendLayoutFieldColumn(QString& sql, const db::Query& Q_Campos, const db::Query& Q_SQL) {
    const QString C = Q_Campos.field(QStringLiteral("CONTEUDO")).toString();
    const QString N = QString::number(Q_Campos.field(QStringLiteral("TAMANHO")).toInt64());
    const QString F = sqlLiteral(Q_Campos.field(QStringLiteral("FORMATO")).toString());
    const QString R = QString::number(Q_Campos.field(QStringLiteral("ORDEM_REGISTRO")).toInt64());
    const QString alias = QStringLiteral(") AS X") + R;

    QString E;
    if (!Q_Campos.field(QStringLiteral("TIPO")).is(QStringLiteral("V"))) {
        E = QStringLiteral("RPAD(") + sqlLiteral(C) + QStringLiteral(", ") + N + alias;
    } else {
        // Q_SQL must still hold the layout's own query here, because the column's type decides how
        // it is formatted.
        const int idx = Q_SQL.columnIndex(C);
        if (idx < 0)
            throw Error(QStringLiteral("Campo (") + C +
                        QStringLiteral(") do Layout de Etiqueta não existe no SQL do layout."));
        const db::FieldType type = Q_SQL.columns()[size_t(idx)].type;
        // The NLS argument fixes a comma as decimal mark and a point as group mark, whatever the
        // session uses: 1234.5 with the mask 9G990D00 gives 1.234,50. TRIM removes the blank
        // TO_CHAR reserves for the sign, so padding starts from the digits.
        if (isNumberType(type))
            E = QStringLiteral("RPAD(TRIM(TO_CHAR(") + sqlQuotedName(C) + QStringLiteral(", ") + F +
                QStringLiteral(", 'NLS_NUMERIC_CHARACTERS='',.''')), ") + N + alias;
        else if (type == db::FieldType::DateTime)
            E = QStringLiteral("RPAD(TO_CHAR(") + sqlQuotedName(C) + QStringLiteral(" , ") + F +
                QStringLiteral("), ") + N + alias;
        else if (type == db::FieldType::Text)
            E = QStringLiteral("RPAD(") + sqlQuotedName(C) + QStringLiteral(", ") + N + alias;
        else
            return;
    }
    // The first column added opens the SELECT and later ones follow a comma. A field skipped above
    // leaves sql as it was, so the list stays well formed.
    sql += (sql.isEmpty() ? QStringLiteral("SELECT ") : QStringLiteral(", ")) + E;
}

void WriteRecordLines(const db::Query& q, const std::function<void(const QString&)>& write) {
    const auto& cols = q.columns();
    if (cols.empty())
        return;
    // The record is the part of the column name before the first underscore, so X1 and X1_1 both
    // belong to X1, while a name without an underscore stands whole.
    auto recordOf = [](const QString& name) {
        const qsizetype u = name.indexOf(QLatin1Char('_'));
        return u < 0 ? name : name.left(u);
    };
    // Each row starts its own lines, so several rows never run into each other.
    for (const db::Row& row : q.rows()) {
        // With columns X1, X1_1 and X2 holding A, B and C, the row writes AB and then C. A null
        // cell adds no text to its line.
        QString line;
        QString current = recordOf(cols.front().name);
        for (size_t i = 0; i < cols.size() && i < row.size(); ++i) {
            const QString rec = recordOf(cols[i].name);
            const QString text = row[i].isNull() ? QString() : row[i].toString();
            if (rec != current) {
                write(trimControls(line));
                line = text;
            } else {
                line += text;
            }
            current = rec;
        }
        // A line is written only when the next record begins, so the row's last one has to be
        // written after the loop.
        write(trimControls(line));
    }
}

void PrintSlaughterLabel(db::Connection& conn, LabelSink& sink, SlaughterLabelState& s,
                         modal::ModalDoor& prompts) {
    LabelKeys keys{s.idRegistroAbate, s.numeroCracha};
    if (s.ultimaEtiqueta) {
        // On a day without registrations the keys become 0 and an empty text, so the label does
        // not fall back on the registration the state still holds.
        const db::Query q = registrationQuery(conn, s, false);
        keys.idRegistroAbate = q.isEmpty() ? Value(0.0) : q.field(QStringLiteral("id_registro_abate"));
        keys.cracha = q.isEmpty() ? Value(QString()) : q.field(QStringLiteral("CRACHA"));
    }
    if (s.segundaVia) {
        // This lookup comes after the last-label one, so a second copy wins when both flags are
        // set.
        const db::Query q = registrationQuery(conn, s, true);
        if (q.isEmpty()) {
            prompts.message(modal::Icon::None, QCoreApplication::applicationName(),
                            QStringLiteral("Etiqueta não encontrada"));
            if (s.endSecondCopyEntry)
                s.endSecondCopyEntry();
            // The flags are reset by hand because this path returns before finish exists.
            s.segundaVia = false;
            s.ultimaEtiqueta = false;
            return;
        }
        keys.idRegistroAbate = q.field(QStringLiteral("id_registro_abate"));
        keys.cracha = q.field(QStringLiteral("CRACHA"));
    }

    const QString layoutText = s.idLayoutEtqIdentificaAbate.toString();
    if (layoutText.isEmpty()) {
        prompts.notice(kLayoutMissing, 15, false);
        throw SilentAbort();
    }
    // Only an explicit zero counts as inactive; a null passes.
    if (!s.layout_etiqueta_ativo.isNull() && s.layout_etiqueta_ativo.toDouble() == 0) {
        prompts.notice(
            QStringLiteral("O Layout (") + layoutText +
                QStringLiteral(
                    ") parametrizado nos Parâmetros de Compra Gado, encontrasse \"Inativo\", alterar o "
                    "Layout no cadastro de Parâmetros de Compra Gado!"),
            15, false);
        throw SilentAbort();
    }
    const double layoutId = s.idLayoutEtqIdentificaAbate.toDouble();
    const QString whole = QString::number(qint64(layoutId));
    LayoutLabelCache* cache = s.layoutCache;
    // Must come before activeSql is read: it empties a cache filled for another session, layout or
    // company.
    if (cache)
        cache->serves(conn, layoutId, s.defaultCompany.toString());
    const QString layoutSql =
        cache && cache->activeSql
            ? *cache->activeSql
            : LookupValue(conn, QStringLiteral("VEXOR_VEN.LAYOUT_EXP"), QStringLiteral("SQL"),
                          QStringLiteral("ID_LAYOUT_EXP"), QStringLiteral("ATIVO = 1"), Value(whole))
                  .toString();
    if (layoutSql.trimmed().isEmpty()) {
        prompts.notice(
            QStringLiteral("É necessário informar o SQL para o Layout ") + whole +
                QStringLiteral(
                    ", informado em: \"Parâmetros Compra de Gado\" - Aba \"Abate\" - \"Rastreabilidade\" - "
                    "\"Ponto de Controle\" - Campo \"Layout Etiqueta Identificação!"),
            15, false);
        throw SilentAbort();
    }
    // Stored only after the blank check, so an empty SQL is looked up again at the next print
    // instead of being remembered.
    if (cache)
        cache->activeSql = layoutSql;
    const std::vector<db::Bind> binds = labelBinds(layoutSql, keys, s);

    // Runs after success and after failure alike, so the next label starts as an ordinary one. The
    // entry panel is closed only for a second copy, which is why segundaVia is tested before it is
    // cleared.
    auto finish = [&] {
        if (s.segundaVia && s.endSecondCopyEntry)
            s.endSecondCopyEntry();
        s.segundaVia = false;
        s.ultimaEtiqueta = false;
    };
    try {
        // Asked before any layout query runs, and inside the try so that a printer that is not
        // ready also resets the flags.
        sink.checkReady(s.portaImpressora);
        if (s.novo_layout.isOne())
            PrintLabelWithQueryParams(conn, sink, layoutSql, binds, s.portaImpressora, layoutId, cache,
                                      s.markUsedLater);
        else
            printRecordForm(conn, sink, layoutSql, binds, keys, s, layoutId);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void PrintLastLabel(db::Connection& conn, LabelSink& sink, SlaughterLabelState& s,
                    modal::ModalDoor& prompts) {
    if (!s.metodoIdentificaAnimalAbate.is(QStringLiteral("E")))
        return;
    // Makes the shared routine look up the highest sequence of the day; that routine clears the
    // flag again after the print attempt.
    s.ultimaEtiqueta = true;
    PrintSlaughterLabel(conn, sink, s, prompts);
}

} // namespace pcr1::labels
