/*
 * Builds the host database on PostgreSQL from two lists of native statements and the shared Oracle
 * DDL. The prelude gives the schemas and the ORA_* functions, which reproduce Oracle's results
 * where PostgreSQL's differ; the routines stand in for the host's packages. createSchemaPostgres
 * runs prelude, translated DDL and routines in that order, between one startTransaction and one
 * commit. Oracle holds empty text as NULL, so the text functions pass their results through
 * NULLIF(..., '').
 */
#include "hostdb/postgresql/PostgresSchema.h"

#include "hostdb/Schema.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/QtSqlBackend.h"
#include "platform/db/Query.h"

namespace pcr1::hostdb {

// The helpers carry no schema name, so PostgreSQL creates them in the first schema of the
// session's search_path, and callers must have that schema in theirs. Helpers sharing a name, such
// as the ORA_TO_CHAR variants, are overloads chosen by argument type. IMMUTABLE lets them serve in
// index expressions, so the same arguments must always give the same result.
QStringList postgresPrelude() {
    QStringList s;
    // Unquoted names fold to lower case: VEXOR_PEC is stored as vexor_pec. Quoting them in one
    // place only would name a different schema.
    for (const char* schema :
         {"VEXOR", "VEXOR_PEC", "VEXOR_VEN", "VEXOR_PCP", "VEXOR_MAT", "VEXOR_FIS", "VEXOR_FRO"})
        s << QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(QString::fromLatin1(schema));
    // Position 0 counts as 1 and a negative one counts from the end, where PostgreSQL's substr
    // would count from before the text. ORA_SUBSTR('ABCDE', -3, 2): n is 5, st becomes 5 - 3 + 1 =
    // 3, giving 'CD'. A start of -6 falls before the text and gives NULL, as does a length below
    // 1.
    s << QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION ORA_SUBSTR(s text, p numeric, l numeric DEFAULT NULL) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    n int := length(s);
    st int;
BEGIN
    IF s IS NULL OR p IS NULL THEN RETURN NULL; END IF;
    st := trunc(p);
    IF st = 0 THEN st := 1; END IF;
    IF st < 0 THEN
        st := n + st + 1;
        IF st < 1 THEN RETURN NULL; END IF;
    END IF;
    IF l IS NULL THEN RETURN NULLIF(substr(s, st), ''); END IF;
    IF trunc(l) < 1 THEN RETURN NULL; END IF;
    RETURN NULLIF(substr(s, st, trunc(l)::int), '');
END $$)SQL");
    // Text made only of spaces comes out as NULL, not as '', so IS NULL tests carried over from
    // Oracle keep working.
    s << QStringLiteral("CREATE OR REPLACE FUNCTION ORA_TRIM(s text) RETURNS text LANGUAGE sql IMMUTABLE AS "
                        "$$ SELECT NULLIF(btrim(s), '') $$");
    // The second argument is a set of characters, not a prefix: ORA_LTRIM('0012', '0') gives '12',
    // and '000' gives NULL because nothing is left.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION ORA_LTRIM(s text, c text DEFAULT ' ') RETURNS text LANGUAGE "
        "sql IMMUTABLE AS $$ SELECT NULLIF(ltrim(s, c), '') $$");
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION ORA_RTRIM(s text, c text DEFAULT ' ') RETURNS text LANGUAGE "
        "sql IMMUTABLE AS $$ SELECT NULLIF(rtrim(s, c), '') $$");
    // A padded text is at most Oracle's 4000 characters: longer fails before anything is built.
    for (const char* side : {"RPAD", "LPAD"})
        s << QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION ORA_%1(s text, n numeric, p text DEFAULT ' ') RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF n > 4000 THEN
        RAISE EXCEPTION 'ORA-01489: resultado de texto longo demais (máximo 4000 caracteres)';
    END IF;
    RETURN NULLIF(%2(s, trunc(n)::int, p), '');
END $$)SQL")
                 .arg(QLatin1String(side), QString::fromLatin1(side).toLower());
    // The scan moves one character at a time, so overlapping matches count: the second 'AA' in
    // 'AAA' is at 2. A negative position searches backwards, still returning a position counted
    // from the left. For ORA_INSTR('ABCABC', 'BC', -1) the start is least(6, 5) = 5, which
    // matches; with occurrence 2 the scan goes on down to 2. No match gives 0, not NULL.
    s << QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION ORA_INSTR(s text, sub text, pos numeric DEFAULT 1, occ numeric DEFAULT 1) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    p int;
    n int;
    i int;
    found int := 0;
    len int := length(s);
    sl int := length(sub);
BEGIN
    IF s IS NULL OR sub IS NULL OR pos IS NULL OR occ IS NULL THEN RETURN NULL; END IF;
    p := trunc(pos);
    n := trunc(occ);
    IF n < 1 THEN RAISE EXCEPTION 'ORA-01428: argumento ''%'' fora do intervalo', occ; END IF;
    IF p = 0 OR sl = 0 THEN RETURN 0; END IF;
    IF p > 0 THEN
        i := p;
        WHILE i <= len - sl + 1 LOOP
            IF substr(s, i, sl) = sub THEN
                found := found + 1;
                IF found = n THEN RETURN i; END IF;
            END IF;
            i := i + 1;
        END LOOP;
    ELSE
        i := least(len + p + 1, len - sl + 1);
        WHILE i >= 1 LOOP
            IF substr(s, i, sl) = sub THEN
                found := found + 1;
                IF found = n THEN RETURN i; END IF;
            END IF;
            i := i - 1;
        END LOOP;
    END IF;
    RETURN 0;
END $$)SQL");
    // Oracle's DATE arithmetic: days and fractions of a day, to the second.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION ORA_DATE_PLUS(d timestamp, n numeric) RETURNS timestamp(0) LANGUAGE sql "
        "IMMUTABLE AS $$ SELECT CAST(d + CAST(n AS double precision) * interval '1 day' AS timestamp(0)) $$");
    // n may be fractional: 0.5 takes off twelve hours. The cast to timestamp(0) rounds to the
    // second, which also absorbs the tiny error of a double such as 1/24.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION ORA_DATE_MINUS(d timestamp, n numeric) RETURNS timestamp(0) LANGUAGE sql "
        "IMMUTABLE AS $$ SELECT CAST(d - CAST(n AS double precision) * interval '1 day' AS timestamp(0)) $$");
    // Subtracting timestamps gives an interval in PostgreSQL, and Oracle gives days as a number.
    // From 1 January 00:00 to 2 January 12:00 there are 129600 seconds, and 129600 / 86400 is 1.5.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION ORA_DATE_DIFF(a timestamp, b timestamp) RETURNS numeric LANGUAGE sql "
        "IMMUTABLE AS $$ SELECT CAST(extract(epoch FROM a - b) AS numeric) / 86400 $$");
    // PostgreSQL's replace returns NULL as soon as one argument is NULL. Here a NULL search text
    // leaves s unchanged and a NULL replacement deletes the matches; removing everything gives
    // NULL.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION ORA_REPLACE(s text, a text, b text DEFAULT NULL) RETURNS text "
        "LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN s IS NULL THEN NULL WHEN a IS NULL THEN s "
        "ELSE NULLIF(replace(s, a, coalesce(b, '')), '') END $$");
    // Number masks: PostgreSQL's D and G are '.' and ',' here; the NLS argument swaps them.
    s << QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION ORA_TO_CHAR(n numeric, mask text DEFAULT NULL, nls text DEFAULT NULL) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    r text;
    chars text;
BEGIN
    IF n IS NULL THEN RETURN NULL; END IF;
    IF mask IS NULL THEN
        r := n::text;
        IF position('.' IN r) > 0 THEN r := rtrim(rtrim(r, '0'), '.'); END IF;
        r := regexp_replace(r, '^(-?)0\.', '\1.');
        RETURN r;
    END IF;
    r := to_char(n, mask);
    IF nls IS NOT NULL THEN
        chars := substring(nls FROM '=\s*''?(..)');
        IF chars IS NOT NULL AND length(chars) = 2 THEN
            r := translate(r, '.,', chars);
        END IF;
    END IF;
    RETURN NULLIF(r, '');
END $$)SQL");
    // The coalesce covers a mask passed explicitly as NULL; the parameter's default only covers
    // one left out.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION ORA_TO_CHAR(d timestamp, mask text DEFAULT NULL) RETURNS text "
        "LANGUAGE sql IMMUTABLE AS $$ SELECT NULLIF(to_char(d, coalesce(mask, "
        "'DD/MM/YYYY HH24:MI:SS')), '') $$");
    // Text that is already text passes through, so a TO_CHAR around a character column resolves to
    // this overload.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION ORA_TO_CHAR(t text) RETURNS text LANGUAGE sql IMMUTABLE AS "
        "$$ SELECT NULLIF(t, '') $$");
    // to_timestamp returns a time with zone. The cast takes it back to the same clock time in the
    // session's zone and drops the zone, as an Oracle DATE has none.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION ORA_TO_DATE(t text, mask text DEFAULT 'DD/MM/YYYY HH24:MI:SS') RETURNS "
        "timestamp(0) LANGUAGE sql IMMUTABLE AS $$ SELECT CAST(to_timestamp(NULLIF(t, ''), mask) AS "
        "timestamp(0)) $$");
    // The two characters after the '=' in nls are the decimal and the group separator. With ',.'
    // the text '1.234,56' first loses its '.', giving '1234,56', then the ',' becomes '.', giving
    // 1234.56. The order matters: done the other way, the new decimal point would be removed as a
    // group separator. Blank text gives NULL; text that is no number raises the cast's error.
    s << QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION ORA_TO_NUMBER(t text, mask text DEFAULT NULL, nls text DEFAULT NULL) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    chars text;
    v text := btrim(t);
BEGIN
    IF v IS NULL OR v = '' THEN RETURN NULL; END IF;
    IF nls IS NOT NULL THEN
        chars := substring(nls FROM '=\s*''?(..)');
        IF chars IS NOT NULL AND length(chars) = 2 THEN
            v := replace(v, substr(chars, 2, 1), '');
            v := replace(v, substr(chars, 1, 1), '.');
        END IF;
    END IF;
    RETURN v::numeric;
END $$)SQL");
    // Formats outside the list cut to the day. 17 May 14:30 gives 17 May 00:00 by default and 1
    // May 00:00 with 'MM'.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION ORA_TRUNC(d timestamp, fmt text DEFAULT 'DD') RETURNS timestamp(0) "
        "LANGUAGE sql IMMUTABLE AS $$ SELECT CAST(date_trunc(CASE upper(coalesce(fmt, 'DD')) WHEN 'MM' THEN "
        "'month' WHEN 'MONTH' THEN 'month' WHEN 'YYYY' THEN 'year' WHEN 'YEAR' THEN 'year' WHEN 'HH24' THEN "
        "'hour' WHEN 'HH' THEN 'hour' WHEN 'MI' THEN 'minute' ELSE 'day' END, d) AS timestamp(0)) $$");
    // Negative places cut to the left of the decimal point: ORA_TRUNC(1234.5, -2) is 1200.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION ORA_TRUNC(n numeric, places numeric DEFAULT 0) RETURNS numeric "
        "LANGUAGE sql IMMUTABLE AS $$ SELECT trunc(n, trunc(places)::int) $$");
    // Day, hour and minute add half a unit and then cut: 17 May 12:00 plus twelve hours cuts to 18
    // May. Months and years vary in length, so they go by a fixed threshold instead: day 16 moves
    // to the next month, July to the next year.
    s << QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION ORA_ROUND(d timestamp, fmt text DEFAULT 'DD') RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE AS $$
SELECT CAST(CASE
    WHEN upper(coalesce(fmt, 'DD')) IN ('MM', 'MON', 'MONTH') THEN
        date_trunc('month', d) + CASE WHEN extract(day FROM d) >= 16 THEN interval '1 month' ELSE interval '0' END
    WHEN upper(coalesce(fmt, 'DD')) IN ('YYYY', 'YEAR', 'YY', 'Y', 'RRRR') THEN
        date_trunc('year', d) + CASE WHEN extract(month FROM d) >= 7 THEN interval '1 year' ELSE interval '0' END
    WHEN upper(coalesce(fmt, 'DD')) IN ('HH', 'HH24') THEN date_trunc('hour', d + interval '30 minutes')
    WHEN upper(coalesce(fmt, 'DD')) = 'MI' THEN date_trunc('minute', d + interval '30 seconds')
    ELSE date_trunc('day', d + interval '12 hours') END AS timestamp(0)) $$)SQL");
    // On numeric, PostgreSQL rounds ties away from zero, so 2.5 gives 3 and -2.5 gives -3. The
    // argument must stay numeric, since double precision has no round with places.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION ORA_ROUND(n numeric, places numeric DEFAULT 0) RETURNS numeric "
        "LANGUAGE sql IMMUTABLE AS $$ SELECT round(n, trunc(places)::int) $$");
    // The time of day is kept: 10 February 2024 08:15 goes to 1 March, back one day to 29
    // February, then gets its 08:15 again.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION ORA_LAST_DAY(d timestamp) RETURNS timestamp(0) LANGUAGE sql IMMUTABLE AS "
        "$$ SELECT CAST(date_trunc('month', d) + interval '1 month' - interval '1 day' + (d - "
        "date_trunc('day', d)) "
        "AS timestamp(0)) $$");
    // The last day of a month stays the last day: 28 February 2023 plus 1 is 1 February plus two
    // months less one day, 31 March, where a plain interval would give 28 March. Other days use
    // the interval, which PostgreSQL shortens to fit: 30 January 2023 plus 1 gives 28 February.
    s << QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION ORA_ADD_MONTHS(d timestamp, m numeric) RETURNS timestamp(0)
LANGUAGE sql IMMUTABLE AS $$
SELECT CAST(CASE WHEN date_trunc('day', d) = date_trunc('month', d) + interval '1 month' - interval '1 day'
    THEN date_trunc('month', d) + (trunc(m)::int + 1) * interval '1 month' - interval '1 day' + (d - date_trunc('day', d))
    ELSE d + trunc(m)::int * interval '1 month' END AS timestamp(0)) $$)SQL");
    // Equal day numbers, or two month ends, give whole months and ignore the time: 31 March
    // against 28 February 2023 is 1. Otherwise the rest is counted in a month of 31 days: 15 March
    // against 1 January is 2 + 14 / 31, about 2.45.
    s << QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION ORA_MONTHS_BETWEEN(a timestamp, b timestamp) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    months int;
    lastA boolean;
    lastB boolean;
BEGIN
    IF a IS NULL OR b IS NULL THEN RETURN NULL; END IF;
    months := (extract(year FROM a)::int - extract(year FROM b)::int) * 12
            + extract(month FROM a)::int - extract(month FROM b)::int;
    lastA := date_trunc('day', a) = date_trunc('month', a) + interval '1 month' - interval '1 day';
    lastB := date_trunc('day', b) = date_trunc('month', b) + interval '1 month' - interval '1 day';
    IF extract(day FROM a) = extract(day FROM b) OR (lastA AND lastB) THEN RETURN months; END IF;
    RETURN months + (extract(day FROM a) - extract(day FROM b)
        + extract(epoch FROM (a - date_trunc('day', a)) - (b - date_trunc('day', b))) / 86400.0) / 31.0;
END $$)SQL");
    return s;
}

// PostgreSQL by default checks the body of a LANGUAGE sql function when it is created, so the
// tables these routines read must exist before this list runs.
QStringList postgresRoutines() {
    QStringList s;
    // The current company lives in a setting of the session.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION VEXOR.PKG_VEXOR__SET_EMPRESA(empresa numeric) RETURNS void LANGUAGE sql "
        "AS $$ SELECT set_config('pcr1.empresa', coalesce(trunc(empresa)::text, ''), false) $$");
    // The setter writes '' for a NULL company, and current_setting with true gives NULL for a
    // setting never made instead of failing. NULLIF brings both to NULL; without it the cast of ''
    // to bigint would raise an error.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION VEXOR.PKG_VEXOR__GET_EMPRESA() RETURNS bigint LANGUAGE sql STABLE "
        "AS $$ SELECT CAST(NULLIF(current_setting('pcr1.empresa', true), '') AS bigint) $$");
    // Language settings are the client's business here.
    s << QStringLiteral("CREATE OR REPLACE FUNCTION VEXOR.SET_NLS_PARAMETERS() RETURNS void LANGUAGE sql AS "
                        "$$ SELECT NULL::void $$");
    // clock_timestamp() moves on inside a transaction, where now() would stay at its start. An
    // unknown layout updates no row and raises nothing.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION VEXOR_VEN.PKG_LAYOUT_EXP__SETAR_DATA_UTILIZACAO(layout numeric) RETURNS "
        "void LANGUAGE plpgsql AS $$ BEGIN UPDATE VEXOR_VEN.LAYOUT_EXP SET DATA_UTILIZACAO = "
        "CAST(clock_timestamp() AS timestamp(0)) WHERE ID_LAYOUT_EXP = layout; END $$");
    // An unknown lot selects no row, which a scalar SQL function returns as NULL.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION VEXOR_PEC.PKG_HISTORICO_ANOMALIA_DIA__RETORNA_PROXIMA_PROCEDENCIA(a "
        "numeric, b numeric, lote numeric) RETURNS bigint LANGUAGE sql STABLE AS $$ SELECT "
        "CAST(ID_DESTINO_REBAIXADO AS bigint) FROM VEXOR_PEC.LOTE_ABATE WHERE ID_LOTE_ABATE = lote $$");
    // Grouping lists a repeated CURRAL once, placed by its lowest ID_LOTE_ABATE_CURRAL: rows B, A,
    // B give 'B, A'. The subquery is needed because string_agg with DISTINCT can only order by the
    // text itself.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION VEXOR_PEC.PKG_LOTE_ABATE__CURRAIS(lote numeric) RETURNS text LANGUAGE "
        "sql "
        "STABLE AS $$ SELECT NULLIF(string_agg(CURRAL, ', ' ORDER BY primeiro), '') FROM (SELECT CURRAL, "
        "MIN(ID_LOTE_ABATE_CURRAL) primeiro FROM VEXOR_PEC.LOTE_ABATE_CURRAL WHERE ID_LOTE_ABATE = lote AND "
        "CURRAL IS NOT NULL GROUP BY CURRAL) c $$");
    // The aggregate returns one row even when the join finds nothing, so a lot without a matching
    // ENTIDADE gives NULL.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION VEXOR_PEC.PKG_LOTE_ABATE__NOME_PECUARISTA_LOTE(lote numeric) RETURNS "
        "text "
        "LANGUAGE sql STABLE AS $$ SELECT NULLIF(string_agg(E.NOME, ', '), '') FROM VEXOR_PEC.LOTE_ABATE L "
        "JOIN VEXOR_VEN.ENTIDADE E ON E.ID_ENTIDADE = L.ID_ENTIDADE_PECUARISTA WHERE L.ID_LOTE_ABATE = lote "
        "$$");
    // The order's name comes from ID_ENTIDADE_PROPRIETARIO, while the lot's comes from
    // ID_ENTIDADE_PECUARISTA; the two functions are not interchangeable.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION VEXOR_PEC.PKG_LOTE_ABATE__NOME_PECUARISTA(ordem numeric) RETURNS text "
        "LANGUAGE sql STABLE AS $$ SELECT NULLIF(string_agg(E.NOME, ', '), '') FROM "
        "VEXOR_PEC.ORDEM_COMPRA_GADO O JOIN VEXOR_VEN.ENTIDADE E ON E.ID_ENTIDADE = "
        "O.ID_ENTIDADE_PROPRIETARIO "
        "WHERE O.ID_ORDEM_COMPRA_GADO = ordem $$");
    // The lot's own ID_PROPRIEDADE_RURAL decides, not that of a purchase order.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION VEXOR_PEC.PKG_LOTE_ABATE__PROPRIEDADE_RURAL_LOTE(lote numeric) RETURNS "
        "text LANGUAGE sql STABLE AS $$ SELECT NULLIF(string_agg(P.DESCRICAO, ', '), '') FROM "
        "VEXOR_PEC.LOTE_ABATE L JOIN VEXOR_PEC.PROPRIEDADE_RURAL P ON P.ID_PROPRIEDADE_RURAL = "
        "L.ID_PROPRIEDADE_RURAL WHERE L.ID_LOTE_ABATE = lote $$");
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION VEXOR_PEC.PKG_LOTE_ABATE__PROPRIEDADE_RURAL(ordem numeric) RETURNS text "
        "LANGUAGE sql STABLE AS $$ SELECT NULLIF(string_agg(P.DESCRICAO, ', '), '') FROM "
        "VEXOR_PEC.ORDEM_COMPRA_GADO O JOIN VEXOR_PEC.PROPRIEDADE_RURAL P ON P.ID_PROPRIEDADE_RURAL = "
        "O.ID_PROPRIEDADE_RURAL WHERE O.ID_ORDEM_COMPRA_GADO = ordem $$");
    // The first argument present decides, in the order lote, recebimento, ordem; the later ones
    // are then ignored. A lot reaches its species through the received items of its
    // LOTE_ABATE_CURRAL rows. Each branch lists a description once, in the order of its lowest row
    // id. With all three NULL the last branch matches nothing and the result is NULL.
    s << QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION VEXOR_PEC.PKG_ESPECIE_GADO__ESPECIE_GADO(ordem numeric, recebimento numeric, lote numeric)
RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
    r text;
BEGIN
    IF lote IS NOT NULL THEN
        SELECT string_agg(d, ', ' ORDER BY p) INTO r FROM (
            SELECT E.DESCRICAO d, MIN(C.ID_LOTE_ABATE_CURRAL) p FROM VEXOR_PEC.LOTE_ABATE_CURRAL C
            JOIN VEXOR_PEC.ITEM_RECEBIMENTO_GADO I ON I.ID_ITEM_RECEBIMENTO_GADO = C.ID_ITEM_RECEBIMENTO_GADO
            JOIN VEXOR_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO
            WHERE C.ID_LOTE_ABATE = lote AND E.DESCRICAO IS NOT NULL GROUP BY E.DESCRICAO) x;
    ELSIF recebimento IS NOT NULL THEN
        SELECT string_agg(d, ', ' ORDER BY p) INTO r FROM (
            SELECT E.DESCRICAO d, MIN(I.ID_ITEM_RECEBIMENTO_GADO) p FROM VEXOR_PEC.ITEM_RECEBIMENTO_GADO I
            JOIN VEXOR_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO
            WHERE I.ID_RECEBIMENTO_GADO = recebimento AND E.DESCRICAO IS NOT NULL GROUP BY E.DESCRICAO) x;
    ELSE
        SELECT string_agg(d, ', ' ORDER BY p) INTO r FROM (
            SELECT E.DESCRICAO d, MIN(I.ID_ITEM_ORDEM_COMPRA_GADO) p FROM VEXOR_PEC.ITEM_ORDEM_COMPRA_GADO I
            JOIN VEXOR_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = I.ID_ESPECIE_GADO
            WHERE I.ID_ORDEM_COMPRA_GADO = ordem AND E.DESCRICAO IS NOT NULL GROUP BY E.DESCRICAO) x;
    END IF;
    RETURN NULLIF(r, '');
END $$)SQL");
    // The separator is a bare comma, unlike the ', ' of the other lists, and a number on two rows
    // appears twice, since nothing groups them.
    s << QStringLiteral(
        "CREATE OR REPLACE FUNCTION VEXOR_PEC.PKG_NOTA_FISCAL_PRODUTOR__CONCATENA_NOTA_PRODUTOR(ordem "
        "numeric) "
        "RETURNS text LANGUAGE sql STABLE AS $$ SELECT NULLIF(string_agg(CAST(NUMERO_NOTA_FISCAL_PRODUTOR AS "
        "text), ',' ORDER BY ID_NOTA_FISCAL_PRODUTOR), '') FROM VEXOR_PEC.NOTA_FISCAL_PRODUTOR WHERE "
        "ID_ORDEM_COMPRA_GADO = ordem AND NUMERO_NOTA_FISCAL_PRODUTOR IS NOT NULL $$");
    // The caller passes the time as "dd/mm/yyyy  hh:mm:ss"; the table keeps a date.
    s << QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION VEXOR_MAT.PKG_INTEGRACAO_LOG__DATA_HORA(t text) RETURNS timestamp(0)
LANGUAGE plpgsql STABLE AS $$
DECLARE
    v text := regexp_replace(btrim(coalesce(t, '')), '\s+', ' ', 'g');
BEGIN
    IF v ~ '^\d{2}/\d{2}/\d{4} \d{2}:\d{2}:\d{2}$' THEN
        RETURN to_timestamp(v, 'DD/MM/YYYY HH24:MI:SS')::timestamp(0);
    ELSIF v ~ '^\d{2}/\d{2}/\d{4}$' THEN
        RETURN to_timestamp(v, 'DD/MM/YYYY')::timestamp(0);
    ELSIF v ~ '^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$' THEN
        RETURN v::timestamp(0);
    END IF;
    RETURN CAST(localtimestamp AS timestamp(0));
EXCEPTION WHEN others THEN
    RETURN CAST(localtimestamp AS timestamp(0));
END $$)SQL");
    // Not autonomous by itself: a client that must keep the row through its own rollback calls it on
    // a second session of its own (the EcoTrace client does). The id comes from a sequence, so
    // stations logging at the same moment never draw the same one.
    s << QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION VEXOR_MAT.PKG_INTEGRACAO_LOG__INSERIR_LOG_ECOTRACE(
    recurso numeric, data_hora text, identificador text, chave numeric, situacao text,
    json_envio text, json_retorno text, mensagem text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO VEXOR_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, DATA_HORA, IDENTIFICADOR,
        CHAVE, SITUACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO)
    VALUES (nextval('VEXOR_MAT.SQ_INTEGRACAO_LOG'), recurso, VEXOR_MAT.PKG_INTEGRACAO_LOG__DATA_HORA(data_hora),
        NULLIF(identificador, ''), chave, NULLIF(situacao, ''), NULLIF(json_envio, ''), NULLIF(json_retorno, ''),
        NULLIF(mensagem, ''));
END $$)SQL");
    return s;
}

// Both checks come before the transaction starts, so a connection of the wrong kind is refused
// with nothing begun on it.
void createSchemaPostgres(db::Connection& connection) {
    if (connection.dialect() != db::Dialect::PostgreSQL)
        throw DbError(QStringLiteral("createSchemaPostgres: a conexão não é PostgreSQL"));
    // The dialect alone is not enough: executeNative belongs to QtSqlBackend, and a PostgreSQL
    // connection on another backend makes the cast null.
    auto* native = dynamic_cast<db::QtSqlBackend*>(connection.currentBackend());
    if (!native)
        throw DbError(QStringLiteral("createSchemaPostgres: a conexão não usa o driver do PostgreSQL"));
    // The Oracle DDL goes through the layer's translation; the functions standing in for Oracle's
    // and the host routines are PostgreSQL's own text.
    connection.startTransaction();
    try {
        // This must come first: the tables need their schemas, and translated DDL may call the
        // ORA_* helpers.
        for (const QString& s : postgresPrelude())
            native->executeNative(s);
        for (const QString& s : schemaStatements())
            connection.execute(s);
        for (const QString& s : postgresRoutines())
            native->executeNative(s);
        connection.commit();
    } catch (...) {
        // PostgreSQL refuses further statements in a failed transaction until it is rolled back,
        // and its rollback undoes DDL too. The bare throw then hands the caller the original
        // error.
        connection.rollback();
        throw;
    }
}

} // namespace pcr1::hostdb
