#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

struct sqlite3;
struct sqlite3_context;

namespace pcr1::db::oracle {

// Oracle's built-in functions, for backends that lack them. Errors raise DbError with an
// Oracle-like message. A null QString stands for SQL NULL where a text is returned.

// How dates are stored in the embedded database: 'YYYY-MM-DD HH:MM:SS'.
QString storedDate(const QDateTime& d);
// Reads a stored date ('YYYY-MM-DD HH:MM:SS', 'YYYY-MM-DD', also with 'T'); invalid when not one.
QDateTime parseStoredDate(const QString& text);

// TO_CHAR(number) without a mask: 12, 1.5, .5, -.25.
QString numberText(double v);
// TO_CHAR(number, mask [, 'NLS_NUMERIC_CHARACTERS=''dg''']): masks of 9, 0, D, G, '.', ',' and FM.
QString toCharNumber(double v, const QString& mask, const QString& nls = QString());
// TO_CHAR(date, mask): DD, MM, YYYY, YY, RRRR, RR, HH24, HH, HH12, MI, SS, FM, "text", punctuation.
QString toCharDate(const QDateTime& d, const QString& mask);
// TO_DATE(text [, mask]); without a mask the stored form or dd/mm/yyyy [hh:mi:ss].
QDateTime toDate(const QString& text, const QString& mask = QString());
// TO_NUMBER(text [, mask [, nls]]).
double toNumber(const QString& text, const QString& mask = QString(), const QString& nls = QString());

// SUBSTR with Oracle positions: 0 counts as 1, negative counts from the end.
QString substr(const QString& s, double position, std::optional<double> length = std::nullopt);
double monthsBetween(const QDateTime& a, const QDateTime& b);
// date + days (a fraction is hours, minutes and seconds, to the nearest second), on the wall
// clock as Oracle's DATE has no time zone; ORA-01841 past the year 9999.
QDateTime addDays(const QDateTime& d, double days);
// date - date in days, with the fraction of the day.
double daysBetween(const QDateTime& a, const QDateTime& b);
QDateTime addMonths(const QDateTime& d, int months);
// TRUNC(date [, 'DD'|'MM'|'YYYY'|'HH24'|'MI']).
QDateTime truncDate(const QDateTime& d, const QString& format = QString());

// ROUND(date [, 'DD'|'MM'|'YYYY'|'HH24'|'MI']): noon, the 16th, July round up.
QDateTime roundDate(const QDateTime& d, const QString& format = QString());
// ROUND(number, places), half away from zero as on decimal numbers.
double roundNumber(double v, int places);
// INSTR(s, sub, position, occurrence): 1-based, 0 when not found; a negative position counts
// from the end and searches backwards.
int instr(const QString& s, const QString& sub, int position = 1, int occurrence = 1);
// TRANSLATE(s, from, to): each character of from becomes the one at its place in to, or goes.
QString translate(const QString& s, const QString& from, const QString& to);

// The text a SQLite function answers, as Oracle would: the empty text is NULL. For every
// function that stands in for an Oracle one, the host's routines included.
void resultText(sqlite3_context* ctx, const QString& s);

// Registers ORA_* and the Oracle-named functions the translator calls, on one connection.
// user: what USER answers.
void registerSqliteFunctions(sqlite3* db, const QString& user);

} // namespace pcr1::db::oracle
