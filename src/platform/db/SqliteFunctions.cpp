// The Oracle functions of the translator as SQLite user-defined functions.
#include "platform/Error.h"
#include "platform/db/OracleFunctions.h"
#include "platform/os/Clock.h"

#include <QMap>
#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace pcr1::db::oracle {

namespace {

bool isNull(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_NULL;
}
// Goes by how SQLite stores the value: the text '12' is not a number here, so callers send it on
// to toNumber or parseStoredDate.
bool isNumber(sqlite3_value* v) {
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// The explicit byte count keeps text with embedded zero bytes whole instead of stopping at the
// first one.
QString rawText(sqlite3_value* v) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

// A value as Oracle converts it to text.
QString textOf(sqlite3_value* v) {
    // Integers are printed from their 64-bit form, so 9007199254740993 keeps its last digit, which
    // a double would lose. A blob falls to the default case and is read as UTF-8 bytes.
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return numberText(sqlite3_value_double(v));
    default:
        return rawText(v);
    }
}

// Reading text can throw, so callers run this inside guarded or, like decodeMatch, inside a try of
// their own.
double numberOf(sqlite3_value* v) {
    if (isNumber(v))
        return sqlite3_value_double(v);
    return toNumber(rawText(v));
}

// Accepts just what parseStoredDate can read. Anything else raises ORA-01858, so callers must
// answer NULL before they get here.
QDateTime dateOf(sqlite3_value* v) {
    const QDateTime d = parseStoredDate(rawText(v));
    if (!d.isValid())
        throw DbError(QStringLiteral("ORA-01858: data esperada: '%1'").arg(rawText(v)));
    return d;
}

// Whole results go back as INTEGER, so a truncated 7.9 shows as 7 and not 7.0, while 2.5 stays
// REAL. The bound lies below 2^53 (about 9.007e15), up to which a double holds every integer
// exactly, and it keeps the cast within range.
void resultNumber(sqlite3_context* ctx, double d) {
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
        sqlite3_result_int64(ctx, sqlite3_int64(d));
    else
        sqlite3_result_double(ctx, d);
}

// SQLite has no date type, so dates travel as text. Writing them in the stored form lets one date
// function take the result of another as its argument.
void resultDate(sqlite3_context* ctx, const QDateTime& d) {
    resultText(ctx, storedDate(d));
}

// Runs a function body, turning our errors into SQLite errors.
template <typename F> void guarded(sqlite3_context* ctx, F&& body) {
    // SQLite calls these functions from C code, and an exception must not unwind through it. Both
    // handlers end the call by setting an SQL error, which fails the statement that is running.
    try {
        body();
    } catch (const Error& e) {
        const QByteArray m = e.message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// Gives each function the signature SQLite calls. Bodies registered with a fixed argument count
// may index argv without checking argc.
#define ORA_FN(name) void name(sqlite3_context* ctx, int argc, sqlite3_value** argv)

ORA_FN(fnSysdate) {
    (void)argc;
    (void)argv;
    // The clock is read again on each call, which is why this function is registered without the
    // deterministic flag.
    resultDate(ctx, Clock::serverNow());
}

ORA_FN(fnUser) {
    (void)argc;
    (void)argv;
    // The name sits in the function's user data, set once at registration and owned by SQLite from
    // then on.
    resultText(ctx, *static_cast<QString*>(sqlite3_user_data(ctx)));
}

// NULL adds nothing, because textOf turns it into empty text: 'a', NULL, 'b' gives 'ab'. When
// every argument is NULL or empty, resultText answers NULL.
ORA_FN(fnConcat) {
    QString s;
    for (int i = 0; i < argc; ++i)
        s += textOf(argv[i]);
    resultText(ctx, s);
}

// Equality as DECODE needs it: two NULLs match, unlike with the SQL operator =. One numeric side
// is enough to compare both as numbers.
bool decodeMatch(sqlite3_value* a, sqlite3_value* b) {
    if (isNull(a) || isNull(b))
        return isNull(a) && isNull(b);
    if (isNumber(a) || isNumber(b)) {
        try {
            return numberOf(a) == numberOf(b);
        } catch (const Error&) {
            // Text that is no number is a mismatch and not an error, so DECODE(1, 'X', ...) moves
            // on to its next pair.
            return false;
        }
    }
    return rawText(a) == rawText(b);
}

ORA_FN(fnDecode) {
    // DECODE is registered for any number of arguments, so SQLite does not check the count and the
    // body has to.
    if (argc < 3) {
        sqlite3_result_error(ctx, "ORA-00938: DECODE precisa de ao menos 3 argumentos", -1);
        return;
    }
    // Pairs of search and result start at index 1, and the first match wins. With six arguments,
    // the pairs begin at 1 and 3, and index 5 is left over as the default.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (decodeMatch(argv[0], argv[i])) {
            sqlite3_result_value(ctx, argv[i + 1]);
            return;
        }
    }
    // An even count means a default is present. An odd count without a match gives NULL.
    if (argc % 2 == 0)
        sqlite3_result_value(ctx, argv[argc - 1]);
    else
        sqlite3_result_null(ctx);
}

ORA_FN(fnNvl2) {
    (void)argc;
    // The chosen argument is passed on with its storage type unchanged. Both alternatives have
    // already been evaluated by SQLite when this runs.
    sqlite3_result_value(ctx, isNull(argv[0]) ? argv[2] : argv[1]);
}

constexpr int kMaxText = 4000;

// Shared body of RPAD and LPAD; `right` only decides on which side the filling goes.
void pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool right) {
    guarded(ctx, [&] {
        if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2]))) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString s = textOf(argv[0]);
        const double nd = numberOf(argv[1]);
        // Oracle's texts end at 4000 characters: longer fails before anything is built.
        if (!(nd <= kMaxText) && !std::isnan(nd))
            throw DbError(QStringLiteral("ORA-01489: resultado de texto longo demais (máximo %1 caracteres)")
                              .arg(kMaxText));
        // The negated test sends NaN to 0 along with zero and negative lengths, so the cast never
        // sees NaN. Fractions are dropped: 5.9 pads to 5.
        const int n = !(nd > 0) ? 0 : int(std::trunc(nd));
        const QString fill = argc > 2 ? textOf(argv[2]) : QStringLiteral(" ");
        // An empty fill must leave here, since the loop below would never get longer with it.
        if (n == 0 || fill.isEmpty()) {
            sqlite3_result_null(ctx);
            return;
        }
        // Text that is already long enough is cut at its end for both functions: LPAD('abcdef', 4)
        // gives 'abcd'.
        if (s.size() >= n) {
            resultText(ctx, s.left(n));
            return;
        }
        // The fill is repeated past the gap and then cut to it. For LPAD('7', 4, 'ab') the gap is
        // 3: 'abab' is cut to 'aba', and the result is 'aba7'.
        QString p;
        while (p.size() < n - s.size())
            p += fill;
        p.truncate(n - s.size());
        resultText(ctx, right ? s + p : p + s);
    });
}
ORA_FN(fnRpad) {
    pad(ctx, argc, argv, true);
}
ORA_FN(fnLpad) {
    pad(ctx, argc, argv, false);
}

// Shared body of the trim functions. The second argument is a set of characters, not a string to
// match: LTRIM('xyxa', 'xy') gives 'a'.
void trimSide(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left, bool right) {
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString s = textOf(argv[0]);
    const QString set = argc > 1 ? textOf(argv[1]) : QStringLiteral(" ");
    int b = 0, e = int(s.size());
    if (left)
        while (b < e && set.contains(s[b]))
            ++b;
    // The right end stops at b, so text made up entirely of trimmed characters ends as an empty
    // range, which resultText answers as NULL.
    if (right)
        while (e > b && set.contains(s[e - 1]))
            --e;
    resultText(ctx, s.mid(b, e - b));
}
ORA_FN(fnTrim) {
    trimSide(ctx, argc, argv, true, true);
}
ORA_FN(fnLtrim) {
    trimSide(ctx, argc, argv, true, false);
}
ORA_FN(fnRtrim) {
    trimSide(ctx, argc, argv, false, true);
}

ORA_FN(fnSubstr) {
    guarded(ctx, [&] {
        if (isNull(argv[0]) || isNull(argv[1]) || (argc > 2 && isNull(argv[2]))) {
            sqlite3_result_null(ctx);
            return;
        }
        // An absent length is passed as nullopt, which keeps "to the end of the text" apart from a
        // length of zero.
        const std::optional<double> len = argc > 2 ? std::optional<double>(numberOf(argv[2])) : std::nullopt;
        resultText(ctx, substr(textOf(argv[0]), numberOf(argv[1]), len));
    });
}

ORA_FN(fnUpper) {
    (void)argc;
    // Qt's conversion also covers accented letters, whereas SQLite's own upper() changes ASCII
    // letters only by default.
    if (isNull(argv[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, textOf(argv[0]).toUpper());
}
ORA_FN(fnLower) {
    (void)argc;
    if (isNull(argv[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, textOf(argv[0]).toLower());
}

ORA_FN(fnReplace) {
    if (isNull(argv[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = textOf(argv[0]);
    const QString from = textOf(argv[1]);
    // An empty or NULL search text leaves the input as it is. A missing or NULL replacement
    // deletes the matches: ORA_REPLACE('a-b', '-') gives 'ab'.
    if (!from.isEmpty())
        s.replace(from, argc > 2 ? textOf(argv[2]) : QString());
    resultText(ctx, s);
}

// The hour of a stored date ("YYYY-MM-DD HH:MM:SS"): what grouping by hour asks of every row of a
// day, so it is answered from the bytes without building a date.
bool hourOfStoredDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Types and byte lengths are checked first because the code below reads fixed offsets.
    // Returning false sets no result, so fnToChar can go on with its general path.
    if (argc != 2 || sqlite3_value_type(argv[0]) != SQLITE_TEXT ||
        sqlite3_value_type(argv[1]) != SQLITE_TEXT || sqlite3_value_bytes(argv[0]) != 19 ||
        sqlite3_value_bytes(argv[1]) != 4)
        return false;
    const auto* m = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    // Only the mask in all upper or all lower case takes the shortcut. A mixed form such as 'Hh24'
    // goes through toCharDate.
    if (std::strncmp(m, "HH24", 4) != 0 && std::strncmp(m, "hh24", 4) != 0)
        return false;
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (t[4] != '-' || t[7] != '-' || (t[10] != ' ' && t[10] != 'T') || t[13] != ':' || t[16] != ':' ||
        !digit(t[11]) || !digit(t[12]) || (t[11] - '0') * 10 + (t[12] - '0') > 23)
        return false;
    // The hour is at offsets 11 and 12: '2024-05-03 14:20:00' gives '14'. SQLite must copy the
    // bytes, since they belong to an argument that is valid only during this call.
    sqlite3_result_text(ctx, t + 11, 2, SQLITE_TRANSIENT);
    return true;
}

ORA_FN(fnToChar) {
    if (hourOfStoredDate(ctx, argc, argv))
        return;
    guarded(ctx, [&] {
        if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString mask = argc > 1 ? textOf(argv[1]) : QString();
        const QString nls = argc > 2 ? textOf(argv[2]) : QString();
        // The storage type decides first: a number is formatted as a number. Text is then tried as
        // a stored date, and only after that as a number.
        if (isNumber(argv[0])) {
            const double v = sqlite3_value_double(argv[0]);
            resultText(ctx, mask.isEmpty() ? textOf(argv[0]) : toCharNumber(v, mask, nls));
            return;
        }
        const QString text = rawText(argv[0]);
        const QDateTime d = parseStoredDate(text);
        if (d.isValid()) {
            resultText(ctx, mask.isEmpty() ? text : toCharDate(d, mask));
            return;
        }
        // Text that is no date comes back unchanged without a mask. With one it must convert to a
        // number, and a failure there becomes an SQL error through guarded.
        resultText(ctx, mask.isEmpty() ? text : toCharNumber(toNumber(text), mask, nls));
    });
}

ORA_FN(fnToDate) {
    guarded(ctx, [&] {
        if (isNull(argv[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        // A missing mask and a NULL mask both reach toDate as an empty string.
        resultDate(ctx, toDate(textOf(argv[0]), argc > 1 ? textOf(argv[1]) : QString()));
    });
}

ORA_FN(fnToNumber) {
    guarded(ctx, [&] {
        if (isNull(argv[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        // A value that is already numeric is returned as it is, with any mask ignored. This spares
        // a large integer the trip through double.
        if (isNumber(argv[0])) {
            sqlite3_result_value(ctx, argv[0]);
            return;
        }
        resultNumber(ctx, toNumber(rawText(argv[0]), argc > 1 ? textOf(argv[1]) : QString(),
                                   argc > 2 ? textOf(argv[2]) : QString()));
    });
}

ORA_FN(fnTrunc) {
    guarded(ctx, [&] {
        if (isNull(argv[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        // Text is tried as a date before it is tried as a number, because TRUNC serves both. The
        // second argument is then a date mask in the first case and a count of decimal places in
        // the second.
        if (!isNumber(argv[0])) {
            const QDateTime d = parseStoredDate(rawText(argv[0]));
            if (d.isValid()) {
                resultDate(ctx, truncDate(d, argc > 1 ? textOf(argv[1]) : QString()));
                return;
            }
        }
        const double v = numberOf(argv[0]);
        const int places = argc > 1 ? int(numberOf(argv[1])) : 0;
        // Scales, cuts toward zero and scales back. TRUNC(1234.56, 1) goes through 12345.6 and
        // 12345 to 1234.5; with -2 places, 1234 goes through 12.34 and 12 to 1200.
        const double f = std::pow(10.0, places);
        resultNumber(ctx, std::trunc(v * f) / f);
    });
}

ORA_FN(fnRound) {
    guarded(ctx, [&] {
        // A NULL second argument makes the result NULL for dates and numbers alike, before either
        // kind is examined.
        if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
            sqlite3_result_null(ctx);
            return;
        }
        // Same order as in fnTrunc: a stored date is rounded by mask, anything else by decimal
        // places.
        if (!isNumber(argv[0])) {
            const QDateTime d = parseStoredDate(rawText(argv[0]));
            if (d.isValid()) {
                resultDate(ctx, roundDate(d, argc > 1 ? textOf(argv[1]) : QString()));
                return;
            }
        }
        resultNumber(ctx, roundNumber(numberOf(argv[0]), argc > 1 ? int(numberOf(argv[1])) : 0));
    });
}

ORA_FN(fnInstr) {
    guarded(ctx, [&] {
        // One NULL among the arguments, the optional ones included, makes the whole result NULL.
        for (int k = 0; k < argc; ++k)
            if (isNull(argv[k])) {
                sqlite3_result_null(ctx);
                return;
            }
        const double position = argc > 2 ? numberOf(argv[2]) : 1;
        const double occurrence = argc > 3 ? numberOf(argv[3]) : 1;
        // Huge values are refused before the casts to int below, which are undefined for values
        // outside the range of int.
        if (std::fabs(position) > 1e9 || std::fabs(occurrence) > 1e9)
            throw DbError(QStringLiteral("ORA-01428: argumento fora do intervalo"));
        resultNumber(ctx, instr(textOf(argv[0]), textOf(argv[1]), int(std::trunc(position)),
                                int(std::trunc(occurrence))));
    });
}

ORA_FN(fnTranslate) {
    (void)argc;
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2])) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, translate(textOf(argv[0]), textOf(argv[1]), textOf(argv[2])));
}

ORA_FN(fnMonthsBetween) {
    (void)argc;
    guarded(ctx, [&] {
        if (isNull(argv[0]) || isNull(argv[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        resultNumber(ctx, monthsBetween(dateOf(argv[0]), dateOf(argv[1])));
    });
}

ORA_FN(fnAddMonths) {
    (void)argc;
    guarded(ctx, [&] {
        if (isNull(argv[0]) || isNull(argv[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        // A fractional month count is cut toward zero: 1.9 adds one month and -1.9 takes one off.
        resultDate(ctx, addMonths(dateOf(argv[0]), int(std::trunc(numberOf(argv[1])))));
    });
}

ORA_FN(fnLastDay) {
    (void)argc;
    guarded(ctx, [&] {
        if (isNull(argv[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        // Only the day changes and the time of day stays: 2024-02-10 08:00 gives 2024-02-29 08:00.
        const QDateTime d = dateOf(argv[0]);
        resultDate(ctx,
                   QDateTime(QDate(d.date().year(), d.date().month(), d.date().daysInMonth()), d.time()));
    });
}

ORA_FN(fnDatePlus) {
    (void)argc;
    guarded(ctx, [&] {
        if (isNull(argv[0]) || isNull(argv[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        // The amount stays a double on its way to addDays, so a fraction of a day is not cut off
        // here.
        resultDate(ctx, addDays(dateOf(argv[0]), numberOf(argv[1])));
    });
}

ORA_FN(fnDateMinus) {
    (void)argc;
    guarded(ctx, [&] {
        if (isNull(argv[0]) || isNull(argv[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        // Subtraction is addition of the negated amount, so both directions share the arithmetic
        // of addDays.
        resultDate(ctx, addDays(dateOf(argv[0]), -numberOf(argv[1])));
    });
}

ORA_FN(fnDateDiff) {
    (void)argc;
    guarded(ctx, [&] {
        if (isNull(argv[0]) || isNull(argv[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        resultNumber(ctx, daysBetween(dateOf(argv[0]), dateOf(argv[1])));
    });
}

ORA_FN(fnMod) {
    (void)argc;
    guarded(ctx, [&] {
        if (isNull(argv[0]) || isNull(argv[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        const double a = numberOf(argv[0]), b = numberOf(argv[1]);
        // Cutting the quotient toward zero gives the result the sign of the dividend: MOD(-7, 3)
        // is -7 - 3 * -2 = -1. A zero divisor returns the dividend, as Oracle does, and avoids the
        // division.
        resultNumber(ctx, b == 0 ? a : a - b * std::trunc(a / b));
    });
}

ORA_FN(fnCeil) {
    (void)argc;
    guarded(ctx, [&] {
        if (isNull(argv[0]))
            sqlite3_result_null(ctx);
        else
            resultNumber(ctx, std::ceil(numberOf(argv[0])));
    });
}

ORA_FN(fnFloor) {
    (void)argc;
    guarded(ctx, [&] {
        if (isNull(argv[0]))
            sqlite3_result_null(ctx);
        else
            resultNumber(ctx, std::floor(numberOf(argv[0])));
    });
}

// Sequences: a row per sequence in PCR1_SEQUENCE, advanced with UPDATE ... RETURNING on the
// caller's connection, so the writer lock makes it atomic across processes.
struct SequenceState {
    QMap<QString, sqlite3_int64> current; // CURRVAL of this session
};

// Runs one UPDATE ... RETURNING and reports whether it hit a row. A statement that cannot be
// prepared, for instance because PCR1_SEQUENCE does not exist, counts as not found; an error while
// stepping throws.
bool advance(sqlite3* db, const char* sql, const QByteArray& name, sqlite3_int64& value, QString& realName) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    bool found = false;
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        // Both columns are copied out before the next step, which invalidates the text pointer
        // SQLite returned.
        value = sqlite3_column_int64(st, 0);
        realName = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        found = true;
        // The second step takes the UPDATE to its end, so that an error raised on completion is
        // seen and not taken for success.
        rc = sqlite3_step(st);
    }
    // Finalized before the check below, so the statement is released on the throwing path too.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    return found;
}

// Tries the exact name first; the second UPDATE runs only if that hit nothing, so a call advances
// at most one sequence. With APP.SEQ stored, 'seq' is found by the part after the dot. If two
// schemas have a SEQ, HAVING drops the group, the subquery yields NULL, no row matches and
// ORA-02289 follows. A row with VALUE 10 and INCREMENT 5 returns 15.
ORA_FN(fnNextval) {
    (void)argc;
    guarded(ctx, [&] {
        auto* state = static_cast<SequenceState*>(sqlite3_user_data(ctx));
        // Using the connection of the calling statement makes the UPDATE part of the caller's
        // transaction.
        sqlite3* db = sqlite3_context_db_handle(ctx);
        const QString name = textOf(argv[0]).toUpper();
        const QByteArray n = name.toUtf8();
        sqlite3_int64 v = 0;
        QString real;
        // Exactly the name given, else the one sequence of that name in any schema.
        const bool found =
            advance(
                db,
                "UPDATE PCR1_SEQUENCE SET VALUE = VALUE + INCREMENT WHERE NAME = ?1 RETURNING VALUE, NAME", n,
                v, real) ||
            advance(db,
                    "UPDATE PCR1_SEQUENCE SET VALUE = VALUE + INCREMENT WHERE NAME = (SELECT MIN(NAME) FROM "
                    "PCR1_SEQUENCE WHERE substr(NAME, instr(NAME, '.') + 1) = ?1 HAVING COUNT(*) = 1) "
                    "RETURNING VALUE, NAME",
                    n, v, real);
        if (!found)
            throw DbError(QStringLiteral("ORA-02289: sequência não existe: %1").arg(name));
        // Stored under the name as asked and under the full name from the table, so CURRVAL works
        // with either.
        state->current.insert(name, v);
        state->current.insert(real, v);
        sqlite3_result_int64(ctx, v);
    });
}

// Answers from memory alone and never reads PCR1_SEQUENCE, so it knows only what NEXTVAL drew on
// this connection. After NEXTVAL of APP.SEQ, the name SEQ is found by its ending '.SEQ'.
ORA_FN(fnCurrval) {
    (void)argc;
    auto* state = static_cast<SequenceState*>(sqlite3_user_data(ctx));
    const QString name = textOf(argv[0]).toUpper();
    auto it = state->current.constFind(name);
    if (it == state->current.constEnd()) // an unqualified name: the one sequence of that name
        for (auto j = state->current.constBegin(); j != state->current.constEnd(); ++j)
            if (j.key().endsWith(QLatin1Char('.') + name))
                it = j;
    if (it == state->current.constEnd()) {
        const QByteArray m = QStringLiteral("ORA-08002: sequência %1.CURRVAL ainda não definida nesta sessão")
                                 .arg(name)
                                 .toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
        return;
    }
    sqlite3_result_int64(ctx, it.value());
}

#undef ORA_FN

} // namespace

// The one place where empty text becomes NULL, as Oracle treats it. Functions that return text
// through here need no check of their own for an empty result.
void resultText(sqlite3_context* ctx, const QString& s) {
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray b = s.toUtf8();
    // SQLite has to take a copy, because the byte array is destroyed when this function returns.
    sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// Functions belong to a single connection in SQLite, so this has to run for each new one before a
// statement that uses them is prepared.
void registerSqliteFunctions(sqlite3* db, const QString& user) {
    // Deterministic lets SQLite evaluate a call with constant arguments once and allows it in
    // indexes. Functions that depend on the clock, the user or a sequence are registered below
    // without it.
    constexpr int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);
    struct Def {
        const char* name;
        // -1 accepts any number of arguments. Otherwise each permitted count is its own entry, so
        // SQLite rejects a wrong count when preparing the statement and the bodies can rely on
        // argc.
        int nargs;
        Fn fn;
    };
    static const Def defs[] = {
        {"ORA_CONCAT", -1, fnConcat},
        {"DECODE", -1, fnDecode},
        {"NVL2", 3, fnNvl2},
        {"RPAD", 2, fnRpad},
        {"RPAD", 3, fnRpad},
        {"LPAD", 2, fnLpad},
        {"LPAD", 3, fnLpad},
        {"ORA_TRIM", 1, fnTrim},
        {"ORA_LTRIM", 1, fnLtrim},
        {"ORA_LTRIM", 2, fnLtrim},
        {"ORA_RTRIM", 1, fnRtrim},
        {"ORA_RTRIM", 2, fnRtrim},
        {"ORA_SUBSTR", 2, fnSubstr},
        {"ORA_SUBSTR", 3, fnSubstr},
        {"ORA_UPPER", 1, fnUpper},
        {"ORA_LOWER", 1, fnLower},
        {"ORA_REPLACE", 2, fnReplace},
        {"ORA_REPLACE", 3, fnReplace},
        {"TO_CHAR", 1, fnToChar},
        {"TO_CHAR", 2, fnToChar},
        {"TO_CHAR", 3, fnToChar},
        {"TO_DATE", 1, fnToDate},
        {"TO_DATE", 2, fnToDate},
        {"TO_NUMBER", 1, fnToNumber},
        {"TO_NUMBER", 2, fnToNumber},
        {"TO_NUMBER", 3, fnToNumber},
        {"TRUNC", 1, fnTrunc},
        {"TRUNC", 2, fnTrunc},
        {"MONTHS_BETWEEN", 2, fnMonthsBetween},
        {"ADD_MONTHS", 2, fnAddMonths},
        {"LAST_DAY", 1, fnLastDay},
        {"ORA_ROUND", 1, fnRound},
        {"ORA_ROUND", 2, fnRound},
        {"TRANSLATE", 3, fnTranslate},
        {"ORA_INSTR", 2, fnInstr},
        {"ORA_INSTR", 3, fnInstr},
        {"ORA_INSTR", 4, fnInstr},
        {"ORA_DATE_PLUS", 2, fnDatePlus},
        {"ORA_DATE_MINUS", 2, fnDateMinus},
        {"ORA_DATE_DIFF", 2, fnDateDiff},
        {"MOD", 2, fnMod},
        {"CEIL", 1, fnCeil},
        {"FLOOR", 1, fnFloor},
    };
    for (const Def& d : defs)
        sqlite3_create_function_v2(db, d.name, d.nargs, pure, nullptr, d.fn, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "ORA_SYSDATE", 0, SQLITE_UTF8, nullptr, fnSysdate, nullptr, nullptr,
                               nullptr);
    // SQLite owns the string and calls the deleter when the function is replaced or the connection
    // closes.
    sqlite3_create_function_v2(db, "ORA_USER", 0, SQLITE_UTF8, new QString(user.toUpper()), fnUser, nullptr,
                               nullptr, [](void* p) { delete static_cast<QString*>(p); });
    // NEXTVAL and CURRVAL share this state, which is how one sees what the other drew. Only the
    // NEXTVAL registration has a deleter, since a second one would free the state twice; CURRVAL
    // therefore must not outlive it.
    auto* seq = new SequenceState;
    sqlite3_create_function_v2(db, "ORA_NEXTVAL", 1, SQLITE_UTF8, seq, fnNextval, nullptr, nullptr,
                               [](void* p) { delete static_cast<SequenceState*>(p); });
    sqlite3_create_function_v2(db, "ORA_CURRVAL", 1, SQLITE_UTF8, seq, fnCurrval, nullptr, nullptr, nullptr);
}

} // namespace pcr1::db::oracle
