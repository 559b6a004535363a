/*
 * Answers, inside SQLite, the calls to stored routines that the embedded database has no packages
 * for. For each connection installEmbeddedRoutines creates one Session and registers the entries
 * of kRoutines with it as user data, so the company number stored by one call is there for later
 * ones. Lookups turn their arguments into Arg values and run nested statements on the calling
 * connection through column(), while guarded() turns exceptions into SQL errors. Log lines go
 * another way, through runAutonomous and the service log journal, and installing ends with a
 * replay of the journals left behind.
 */
#include "hostdb/EmbeddedRoutines.h"

#include "hostdb/ServiceLogJournal.h"

#include "platform/db/OracleFunctions.h"
#include "platform/db/SqliteBackend.h"
#include "platform/os/Clock.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace pcr1::hostdb {

namespace {

// State of one database session (one sqlite3 handle), shared by the functions installed on
// it. Each function holds a reference; SQLite drops them when the handle closes.
struct Session {
    // Starts at 0; installEmbeddedRoutines takes one reference for itself and one per registration
    // before it hands the pointer to SQLite.
    std::atomic<int> refs{0};
    // While this is false, company has no meaning: a number set earlier stays in it but is not
    // read.
    bool companySet = false;
    sqlite3_int64 company = 0;
};

// Destructor callback that SQLite runs once per registration: when the handle closes, when a
// function is replaced or when registering it fails. The decrement that reaches 0 deletes the
// session.
void releaseSession(void* p) {
    auto* s = static_cast<Session*>(p);
    if (--s->refs == 0)
        delete s;
}

// A value handed to or from a nested statement.
struct Arg {
    // Only the member that matches kind carries the value; the others keep their defaults.
    // inserirLogEcotrace relies on this when it reads t without looking at kind.
    enum Kind { Null, Int, Real, Text } kind = Null;
    sqlite3_int64 i = 0;
    double d = 0;
    std::string t;

    // Copies the value out, because SQLite keeps a sqlite3_value valid only during the call.
    // Numbers keep their type, so an id of 7 is bound again as the integer 7 and not as text; a
    // blob falls into the default branch and is taken as text.
    static Arg of(sqlite3_value* v) {
        Arg a;
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            a.kind = Int;
            a.i = sqlite3_value_int64(v);
            break;
        case SQLITE_FLOAT:
            a.kind = Real;
            a.d = sqlite3_value_double(v);
            break;
        case SQLITE_NULL:
            break;
        default:
            a.kind = Text;
            a.t.assign(reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v)));
            // Oracle: the empty text is null.
            if (a.t.empty())
                a.kind = Null;
        }
        return a;
    }
    // An empty string leaves kind at Null, the same rule that of() applies to an empty text.
    static Arg text(const QString& s) {
        Arg a;
        if (!s.isEmpty()) {
            a.kind = Text;
            a.t = s.toStdString();
        }
        return a;
    }
};

// Carries SQLite's message up to guarded(), which catches it as a std::exception.
class DbFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs one statement on the connection; returns the first column of every row as text
// (null rows skipped). Throws DbFailure with SQLite's message.
std::vector<QString> column(sqlite3* db, const char* sql, const std::vector<Arg>& args) {
    sqlite3_stmt* st = nullptr;
    // A failed prepare leaves st null, so throwing before Fin exists leaks nothing.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        throw DbFailure(sqlite3_errmsg(db));
    // Finalizes on every way out of the function. On a throw the message has already been copied
    // into the exception, so finalizing cannot disturb it.
    struct Fin {
        sqlite3_stmt* s;
        ~Fin() { sqlite3_finalize(s); }
    } fin{st};
    for (size_t k = 0; k < args.size(); ++k) {
        const Arg& a = args[k];
        // SQLite numbers parameters from 1: args[0] fills ?1 and args[1] fills ?2.
        const int i = int(k) + 1;
        switch (a.kind) {
        case Arg::Null:
            sqlite3_bind_null(st, i);
            break;
        case Arg::Int:
            sqlite3_bind_int64(st, i, a.i);
            break;
        case Arg::Real:
            sqlite3_bind_double(st, i, a.d);
            break;
        case Arg::Text:
            sqlite3_bind_text(st, i, a.t.data(), int(a.t.size()), SQLITE_TRANSIENT);
            break;
        }
    }
    std::vector<QString> out;
    for (;;) {
        // An UPDATE reaches SQLITE_DONE without a row and returns an empty vector. A query that
        // finds no row and one whose values are all null return the same, so callers cannot tell
        // these apart.
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw DbFailure(sqlite3_errmsg(db));
        if (sqlite3_column_count(st) > 0 && sqlite3_column_type(st, 0) != SQLITE_NULL)
            out.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                            sqlite3_column_bytes(st, 0)));
    }
    return out;
}

// SQLite copies the message, so the local string may go out of scope. The calling statement fails
// with a text such as "CURRAIS: no such table: X".
void resultError(sqlite3_context* ctx, const char* routine, const char* what) {
    const std::string msg = std::string(routine) + ": " + what;
    sqlite3_result_error(ctx, msg.c_str(), -1);
}

// A function that answers one text (null when empty) from a query with the arguments.
template <typename Fn> void guarded(sqlite3_context* ctx, const char* routine, Fn fn) {
    // The callers above this are C frames of SQLite, which an exception must not cross. Caught
    // here, it becomes an error of the calling statement instead.
    try {
        fn();
    } catch (const std::exception& e) {
        resultError(ctx, routine, e.what());
    }
}

// Empty parts get no separator of their own: "A", "" and "B" with ", " give "A, B". No parts at
// all give an empty string.
QString joined(const std::vector<QString>& parts, const QString& sep) {
    QStringList l;
    for (const QString& p : parts)
        if (!p.isEmpty())
            l << p;
    return l.join(sep);
}

// ---- VEXOR.PKG_VEXOR -------------------------------------------------------------------

void setEmpresa(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* s = static_cast<Session*>(sqlite3_user_data(ctx));
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        s->companySet = false;
    } else {
        s->companySet = true;
        // An integer is taken exactly. Other types go through double and are rounded, halves away
        // from zero: 7.5 becomes 8, the text "12" becomes 12, and a text that does not start with
        // a number becomes 0.
        s->company = sqlite3_value_type(argv[0]) == SQLITE_INTEGER
                         ? sqlite3_value_int64(argv[0])
                         : sqlite3_int64(std::llround(sqlite3_value_double(argv[0])));
    }
    sqlite3_result_null(ctx);
}

void getEmpresa(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* s = static_cast<Session*>(sqlite3_user_data(ctx));
    if (s->companySet)
        sqlite3_result_int64(ctx, s->company);
    else
        sqlite3_result_null(ctx);
}

// Language settings are the client's business on the embedded database.
void setNlsParameters(sqlite3_context* ctx, int, sqlite3_value**) {
    // Registered with -1 arguments, so a call of any length is accepted and answered with null,
    // leaving the session as it was.
    sqlite3_result_null(ctx);
}

// ---- VEXOR_VEN.PKG_LAYOUT_EXP ------------------------------------------------------------

void setarDataUtilizacao(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    guarded(ctx, "SETAR_DATA_UTILIZACAO", [&] {
        // Stored as text in a fixed-width order from year to second, so comparing the texts also
        // compares the times.
        const QString now = Clock::serverNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The nested UPDATE runs on the caller's own connection and therefore belongs to its
        // transaction. An unknown id changes no row and is not an error.
        column(db, "UPDATE \"VEXOR_VEN.LAYOUT_EXP\" SET DATA_UTILIZACAO = ?1 WHERE ID_LAYOUT_EXP = ?2",
               {Arg::text(now), Arg::of(argv[0])});
        sqlite3_result_null(ctx);
    });
}

// ---- VEXOR_PEC packages ------------------------------------------------------------------

// The lot's downgraded destination (its next provenance), or null when it keeps its own.
void retornaProximaProcedencia(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    guarded(ctx, "RETORNA_PROXIMA_PROCEDENCIA", [&] {
        // Only the third argument, the lot id, is used; the first two are accepted to match the
        // routine's signature in kRoutines. column() drops null values, so an unknown lot and a
        // lot without a downgraded destination both end in a null result.
        const auto r =
            column(db, "SELECT ID_DESTINO_REBAIXADO FROM \"VEXOR_PEC.LOTE_ABATE\" WHERE ID_LOTE_ABATE = ?1",
                   {Arg::of(argv[2])});
        if (r.empty())
            sqlite3_result_null(ctx);
        else
            sqlite3_result_int64(ctx, r.front().toLongLong());
    });
}

// Shared body of the text lookups: runs the query with args bound from ?1 on, joins the rows and
// leaves the result to resultText. The statement's first column must be the text wanted, since
// column() reads no other.
void textFromQuery(sqlite3_context* ctx, const char* routine, const char* sql, std::vector<Arg> args,
                   const QString& sep = QStringLiteral(", ")) {
    sqlite3* db = sqlite3_context_db_handle(ctx);
    guarded(ctx, routine, [&] { db::oracle::resultText(ctx, joined(column(db, sql, args), sep)); });
}

// Grouping lists each pen once, and ordering by the smallest id keeps the order of first entry:
// rows 1 "B", 2 "A", 3 "B" give "B, A".
void currais(sqlite3_context* ctx, int, sqlite3_value** argv) {
    textFromQuery(ctx, "CURRAIS",
                  "SELECT CURRAL FROM \"VEXOR_PEC.LOTE_ABATE_CURRAL\" WHERE ID_LOTE_ABATE = ?1 "
                  "AND CURRAL IS NOT NULL GROUP BY CURRAL ORDER BY MIN(ID_LOTE_ABATE_CURRAL)",
                  {Arg::of(argv[0])});
}

// Goes from the lot straight to its entity, whereas nomePecuarista starts from a purchase order.
// The inner join yields no row when the lot has no matching entity, which leaves the text empty.
void nomePecuaristaLote(sqlite3_context* ctx, int, sqlite3_value** argv) {
    textFromQuery(ctx, "NOME_PECUARISTA_LOTE",
                  "SELECT E.NOME FROM \"VEXOR_PEC.LOTE_ABATE\" L JOIN \"VEXOR_VEN.ENTIDADE\" E "
                  "ON E.ID_ENTIDADE = L.ID_ENTIDADE_PECUARISTA WHERE L.ID_LOTE_ABATE = ?1",
                  {Arg::of(argv[0])});
}

void nomePecuarista(sqlite3_context* ctx, int, sqlite3_value** argv) {
    textFromQuery(ctx, "NOME_PECUARISTA",
                  "SELECT E.NOME FROM \"VEXOR_PEC.ORDEM_COMPRA_GADO\" O JOIN \"VEXOR_VEN.ENTIDADE\" E "
                  "ON E.ID_ENTIDADE = O.ID_ENTIDADE_PROPRIETARIO WHERE O.ID_ORDEM_COMPRA_GADO = ?1",
                  {Arg::of(argv[0])});
}

void propriedadeRuralLote(sqlite3_context* ctx, int, sqlite3_value** argv) {
    textFromQuery(ctx, "PROPRIEDADE_RURAL_LOTE",
                  "SELECT P.DESCRICAO FROM \"VEXOR_PEC.LOTE_ABATE\" L JOIN \"VEXOR_PEC.PROPRIEDADE_RURAL\" P "
                  "ON P.ID_PROPRIEDADE_RURAL = L.ID_PROPRIEDADE_RURAL WHERE L.ID_LOTE_ABATE = ?1",
                  {Arg::of(argv[0])});
}

// Takes a purchase order id; propriedadeRuralLote answers the same question for a lot id. The two
// kinds of id are not interchangeable.
void propriedadeRural(sqlite3_context* ctx, int, sqlite3_value** argv) {
    textFromQuery(
        ctx, "PROPRIEDADE_RURAL",
        "SELECT P.DESCRICAO FROM \"VEXOR_PEC.ORDEM_COMPRA_GADO\" O JOIN \"VEXOR_PEC.PROPRIEDADE_RURAL\" P "
        "ON P.ID_PROPRIEDADE_RURAL = O.ID_PROPRIEDADE_RURAL WHERE O.ID_ORDEM_COMPRA_GADO = ?1",
        {Arg::of(argv[0])});
}

// ESPECIE_GADO(order, receiving, lot): the species of the lot's pens when a lot is given;
// otherwise those of the order's items (of one receiving when that is given).
void especieGado(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Arg::of makes an empty text null, so an argument passed as '' counts as not given in the
    // choice below.
    const Arg order = Arg::of(argv[0]);
    const Arg receiving = Arg::of(argv[1]);
    const Arg lot = Arg::of(argv[2]);
    // The most specific argument wins: with order 5, receiving 8 and lot 3 only the lot is
    // queried. With all three null the last branch compares with null, matches no row and gives an
    // empty text.
    if (lot.kind != Arg::Null) {
        textFromQuery(ctx, "ESPECIE_GADO",
                      "SELECT E.DESCRICAO FROM \"VEXOR_PEC.LOTE_ABATE_CURRAL\" C "
                      "JOIN \"VEXOR_PEC.ITEM_RECEBIMENTO_GADO\" I ON I.ID_ITEM_RECEBIMENTO_GADO = "
                      "C.ID_ITEM_RECEBIMENTO_GADO "
                      "JOIN \"VEXOR_PEC.ESPECIE_GADO\" E ON E.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO "
                      "WHERE C.ID_LOTE_ABATE = ?1 GROUP BY E.DESCRICAO ORDER BY MIN(C.ID_LOTE_ABATE_CURRAL)",
                      {lot});
    } else if (receiving.kind != Arg::Null) {
        textFromQuery(
            ctx, "ESPECIE_GADO",
            "SELECT E.DESCRICAO FROM \"VEXOR_PEC.ITEM_RECEBIMENTO_GADO\" I "
            "JOIN \"VEXOR_PEC.ESPECIE_GADO\" E ON E.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO "
            "WHERE I.ID_RECEBIMENTO_GADO = ?1 GROUP BY E.DESCRICAO ORDER BY MIN(I.ID_ITEM_RECEBIMENTO_GADO)",
            {receiving});
    } else {
        textFromQuery(ctx, "ESPECIE_GADO",
                      "SELECT E.DESCRICAO FROM \"VEXOR_PEC.ITEM_ORDEM_COMPRA_GADO\" I "
                      "JOIN \"VEXOR_PEC.ESPECIE_GADO\" E ON E.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO "
                      "WHERE I.ID_ORDEM_COMPRA_GADO = ?1 GROUP BY E.DESCRICAO "
                      "ORDER BY MIN(I.ID_ITEM_ORDEM_COMPRA_GADO)",
                      {order});
    }
}

// Without a GROUP BY, a number entered twice is listed twice. The separator has no space:
// "101,102".
void concatenaNotaProdutor(sqlite3_context* ctx, int, sqlite3_value** argv) {
    textFromQuery(ctx, "CONCATENA_NOTA_PRODUTOR",
                  "SELECT NUMERO_NOTA_FISCAL_PRODUTOR FROM \"VEXOR_PEC.NOTA_FISCAL_PRODUTOR\" "
                  "WHERE ID_ORDEM_COMPRA_GADO = ?1 ORDER BY ID_NOTA_FISCAL_PRODUTOR",
                  {Arg::of(argv[0])}, QStringLiteral(","));
}

// ---- VEXOR_MAT.PKG_INTEGRACAO_LOG --------------------------------------------------------

QJsonValue jsonOf(const Arg& a) {
    switch (a.kind) {
    case Arg::Int:
        // JSON numbers are held as doubles here, which are exact for integers up to 2^53. The
        // journal's Statement::bind turns whole numbers below that back into integers for the
        // table.
        return QJsonValue(double(a.i));
    case Arg::Real:
        return QJsonValue(a.d);
    case Arg::Text:
        return QJsonValue(QString::fromStdString(a.t));
    default:
        return QJsonValue(QJsonValue::Null);
    }
}

// Runs as an autonomous transaction: the row is written on its own, so it survives a rollback of
// the caller's transaction. A ninth value, the record id of the line in this station's journal
// (ServiceLogJournal), makes the write once-only and closes the record.
void inserirLogEcotrace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    QJsonArray values;
    // The array has eight entries whatever argc is, in the order of the parameters of insertLine;
    // entry 1 is the time.
    for (int i = 0; i < 8; ++i)
        values.append(i < argc ? jsonOf(Arg::of(argv[i])) : QJsonValue(QJsonValue::Null));
    // A ninth argument that is null or a number leaves t empty, and the line is then written as a
    // plain insert without the once-only check.
    const QString record = argc > 8 ? QString::fromStdString(Arg::of(argv[8]).t) : QString();
    sqlite3* db = sqlite3_context_db_handle(ctx);
    guarded(ctx, "INSERIR_LOG_ECOTRACE", [&] {
        // The lambda owns copies of its values and works on h, the handle it is given, not on db.
        // The order matters: a failed insert throws before the journal is touched, so the record
        // stays open for a replay. If closing fails after the insert, a replay finds the record id
        // in the table and adds nothing.
        db::SqliteBackend::runAutonomous(db, [values, record](sqlite3* h) {
            writeServiceLogLine(h, values, record);
            if (ServiceLogJournal* journal = record.isEmpty() ? nullptr : ServiceLogJournal::of(h))
                journal->write(record, "gravado");
        });
        sqlite3_result_null(ctx);
    });
}

// ---- installation ------------------------------------------------------------------------

struct Routine {
    const char* name;
    // SQLite rejects a call with another number of arguments before the function runs. This is
    // what lets the routines index argv without checking argc.
    int args; // -1: any number
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
};

// One name may appear with several argument counts; SQLite picks the entry by the count, as for
// the log routine with 8 and 9. Raise the count here whenever a routine starts reading a further
// argument.
const Routine kRoutines[] = {
    {"VEXOR__PKG_VEXOR__SET_EMPRESA", 1, setEmpresa},
    {"VEXOR__PKG_VEXOR__GET_EMPRESA", 0, getEmpresa},
    {"VEXOR__SET_NLS_PARAMETERS", -1, setNlsParameters},
    {"VEXOR_VEN__PKG_LAYOUT_EXP__SETAR_DATA_UTILIZACAO", 1, setarDataUtilizacao},
    {"VEXOR_PEC__PKG_HISTORICO_ANOMALIA_DIA__RETORNA_PROXIMA_PROCEDENCIA", 3, retornaProximaProcedencia},
    {"VEXOR_PEC__PKG_LOTE_ABATE__CURRAIS", 1, currais},
    {"VEXOR_PEC__PKG_LOTE_ABATE__NOME_PECUARISTA_LOTE", 1, nomePecuaristaLote},
    {"VEXOR_PEC__PKG_LOTE_ABATE__NOME_PECUARISTA", 1, nomePecuarista},
    {"VEXOR_PEC__PKG_LOTE_ABATE__PROPRIEDADE_RURAL_LOTE", 1, propriedadeRuralLote},
    {"VEXOR_PEC__PKG_LOTE_ABATE__PROPRIEDADE_RURAL", 1, propriedadeRural},
    {"VEXOR_PEC__PKG_ESPECIE_GADO__ESPECIE_GADO", 3, especieGado},
    {"VEXOR_PEC__PKG_NOTA_FISCAL_PRODUTOR__CONCATENA_NOTA_PRODUTOR", 1, concatenaNotaProdutor},
    {"VEXOR_MAT__PKG_INTEGRACAO_LOG__INSERIR_LOG_ECOTRACE", 8, inserirLogEcotrace},
    {"VEXOR_MAT__PKG_INTEGRACAO_LOG__INSERIR_LOG_ECOTRACE", 9, inserirLogEcotrace},
};

} // namespace

void installEmbeddedRoutines(sqlite3* db) {
    if (!db)
        return;
    auto* session = new Session;
    // Without this reference a failure of the first registration would take the count from 1 to 0
    // and delete the session while the loop still uses it.
    session->refs = 1; // held until every function has been registered
    for (const Routine& r : kRoutines) {
        ++session->refs;
        // SQLITE_DETERMINISTIC is left out because the answers depend on the session and the
        // tables, so SQLite must not assume that equal arguments give equal results.
        const int rc = sqlite3_create_function_v2(db, r.name, r.args, SQLITE_UTF8, session, r.fn, nullptr,
                                                  nullptr, releaseSession);
        // On failure SQLite has already called the destructor for this registration.
        (void)rc;
    }
    // With all 14 registrations in place the count goes from 15 to 14. Had every one failed, this
    // call would delete the session.
    releaseSession(session);
    // Log lines a station took with it when it stopped reach the table before anyone reads it.
    try {
        // A failure here does not keep the connection from being used: the exception ends in the
        // catch below, and a journal that was not fully replayed remains on disk for a later
        // connection.
        replayServiceLogJournals(db);
    } catch (...) {
    }
}

void registerEmbeddedRoutines() {
    // call_once makes concurrent first calls wait for one registration, so the extension is added
    // once per process.
    static std::once_flag once;
    std::call_once(once, [] { db::SqliteBackend::addExtension(&installEmbeddedRoutines); });
}

} // namespace pcr1::hostdb
