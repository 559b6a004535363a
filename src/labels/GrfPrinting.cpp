/*
 * Lists graphic packages, sends the files of the ticked ones to a printer port and builds a ZPL
 * preview of them. The printer port's name is kept in a small text file, read again at each send.
 * Two lists in the table CLAUSULA_IN carry selections into the SQL: key 99 holds the layouts to
 * show, and key 1 holds the packages being sent or previewed. The key 99 list must be filled by
 * prepareGrfLayout before load() reads it, and leave() empties it.
 */
#include "labels/GrfPrinting.h"

#include "labels/LabelOutput.h"
#include "labels/U_EtiquetaZPLD7.h"
#include "library/StationFolders.h"
#include "library/U_VEXOR7.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace pcr1::labels {

QString portFilePath() {
    return StationFolders::graphicPortFile();
}

bool portFileExists() {
    return QFile::exists(portFilePath());
}

QString readPortFile() {
    QFile f(portFilePath());
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível ler %1: %2").arg(f.fileName(), f.errorString()));
    QString text = os::fromCp1252(f.readAll());
    // Only the first line matters; what follows a CR or LF is cut off.
    const qsizetype eol = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    if (eol >= 0)
        text.truncate(eol);
    // "[PORTA]" is seven characters long, so "[PORTA] LPT1" leaves " LPT1", trimmed to "LPT1". A
    // shorter line gives an empty name.
    return text.mid(7).trimmed();
}

void writePortFile(const QString& port) {
    const QString path = portFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The old file is removed first, and a file that cannot be removed stops the write with its
    // own message.
    if (QFile::exists(path) && !QFile::remove(path))
        throw Error(QStringLiteral("Não foi possível substituir %1.").arg(path));
    QFile f(path);
    // The flush pushes buffered bytes out while the result can still be checked; the destructor's
    // implicit close could not report a failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(os::toCp1252(QStringLiteral("[PORTA] ") + port)) < 0 ||
        !f.flush())
        throw Error(QStringLiteral("Não foi possível gravar %1: %2").arg(path, f.errorString()));
}

// Fills the packages and layouts afresh, so ticks set by the user since the last load are lost.
void GrfPrinting::load() {
    db::Connection& conn = connection();
    db::Query qGrf(
        conn,
        QStringLiteral("SELECT 0 SELECIONADO, P.* FROM VEXOR_PCP.PACOTE_GRF P ORDER BY P.ID_PACOTE_GRF"));
    qGrf.open();
    m_packages.clear();
    for (qGrf.first(); !qGrf.eof(); qGrf.next())
        m_packages.push_back(GrfPackage{0, false, qGrf.field(QStringLiteral("ID_PACOTE_GRF")),
                                        qGrf.field(QStringLiteral("DESCRICAO")).toString()});

    db::Query qLayout(conn);
    qLayout.addLine(QStringLiteral("SELECT L.ID_LAYOUT_EXP, L.DESCRICAO FROM VEXOR_VEN.LAYOUT_EXP L"));
    qLayout.addLine(
        QStringLiteral(" WHERE L.ID_LAYOUT_EXP IN (SELECT NUMERO FROM VEXOR.CLAUSULA_IN WHERE CHAVE = 99)"));
    qLayout.addLine(QStringLiteral(" ORDER BY L.ID_LAYOUT_EXP"));
    qLayout.open();
    m_layouts.clear();
    for (qLayout.first(); !qLayout.eof(); qLayout.next())
        m_layouts.push_back(GrfLayout{qLayout.field(QStringLiteral("ID_LAYOUT_EXP")),
                                      qLayout.field(QStringLiteral("DESCRICAO")).toString()});

    // Without packages there is nothing to tick, so the link query is skipped. The layouts have
    // already been filled by now.
    if (m_packages.empty())
        return;
    db::Query qExp(conn);
    qExp.addLine(QStringLiteral("SELECT G.ID_PACOTE_GRF FROM VEXOR_VEN.LAYOUT_EXP_GRF G"));
    qExp.addLine(
        QStringLiteral(" WHERE G.ID_LAYOUT_EXP IN (SELECT NUMERO FROM VEXOR.CLAUSULA_IN WHERE CHAVE = 99)"));
    qExp.addLine(QStringLiteral(" ORDER BY G.ID_PACOTE_GRF"));
    qExp.open();
    // A package is ticked when a listed layout uses it; the same package under two layouts
    // counts once.
    QSet<QString> linked;
    for (qExp.first(); !qExp.eof(); qExp.next())
        linked.insert(qExp.field(QStringLiteral("ID_PACOTE_GRF")).toString());
    // Ids are compared as text on both sides, which gives the set a plain key type. Packages
    // outside the set keep the 0 they were loaded with.
    for (GrfPackage& p : m_packages)
        if (linked.contains(p.idPacoteGrf.toString()))
            p.selecionado = 1;
}

void GrfPrinting::selectAll() {
    for (GrfPackage& p : m_packages) {
        p.selecionado = 1;
        p.selecionadoNull = false;
    }
}

void GrfPrinting::clearAll() {
    for (GrfPackage& p : m_packages) {
        p.selecionado = 0;
        p.selecionadoNull = false;
    }
}

void GrfPrinting::invert() {
    for (GrfPackage& p : m_packages) {
        // A null tick counts as set, so inverting it gives 0, just as inverting 1 does. After this
        // call no tick is null.
        p.selecionado = (!p.selecionadoNull && p.selecionado == 0) ? 1 : 0;
        p.selecionadoNull = false;
    }
}

// Runs in a fixed order: confirmation, port check, file list, then output and log row for each
// file. A refusal returns false before the database or the printer is touched.
bool GrfPrinting::send(modal::ModalDoor& prompts, const Progress& progress) {
    if (!prompts.confirm(QStringLiteral("Deseja enviar os arquivos selecionados para a impressora ?")))
        return false;
    // tickedFiles() only adds to key 1, so ids left by an earlier send or preview must go first,
    // or their files would be sent too.
    ClearInClause(connection(), 1);
    if (!portFileExists()) {
        prompts.error(QStringLiteral("A porta de impressão não foi selecionada!"));
        throw SilentAbort();
    }
    const QString port = readPortFile();
    db::Connection& conn = connection();
    db::Query items = tickedFiles();

    const QString user = conn.param(QStringLiteral("User_Name")).trimmed();
    const QString station = pcr1::StationName(); // the full form, not LabelStationName
    const int total = items.recordCount();
    int sent = 0;
    for (items.first(); !items.eof(); items.next()) {
        // Reports the files finished so far, before the next one starts. Three files give (0,3),
        // (1,3) and (2,3), and the call after the loop gives (3,3).
        if (progress)
            progress(sent, total);
        // Every port, "PRN" included, goes where the port rule says: a file logged as sent
        // is a file that reached its port.
        PrinterWriter out(port, LabelEncoding::CodePage);
        out.open();
        out.writeLine(items.field(QStringLiteral("arquivo")).toString());
        // Closing comes before the log row, so an error raised by the close leaves this file
        // unlogged and stops the send.
        out.close();

        db::Query log(conn);
        log.addLine(QStringLiteral("INSERT INTO vexor_pcp.arquivos_grf_impressao"));
        log.addLine(
            QStringLiteral("  (id_arquivos_grf_impressao, id_arquivos_grf, descricao_pacote, nome_arquivo,"));
        log.addLine(
            QStringLiteral("   data_impressao, usuario_impressao, estacao_trabalho, porta_impressao)"));
        log.addLine(QStringLiteral(
            "VALUES (vexor_pcp.sq_arquivos_grf_impressao.NEXTVAL, :id_arquivos_grf, :descricao_pacote,"));
        log.addLine(QStringLiteral(
            "  :nome_arquivo, SYSDATE, :usuario_impressao, :estacao_trabalho, :porta_impressao)"));
        log.bind(QStringLiteral("id_arquivos_grf"),
                 Value(items.field(QStringLiteral("id_arquivos_grf")).toDouble()));
        log.bind(QStringLiteral("descricao_pacote"), items.field(QStringLiteral("DESCRICAO_PACOTE")));
        log.bind(QStringLiteral("nome_arquivo"),
                 Value(items.field(QStringLiteral("nome_arquivo")).toString().trimmed()));
        log.bind(QStringLiteral("usuario_impressao"), Value(user));
        log.bind(QStringLiteral("estacao_trabalho"), Value(station));
        log.bind(QStringLiteral("porta_impressao"), Value(port));
        // Each row is committed at once, so files sent before a later failure stay logged.
        db::runInTransaction(conn, [&log] { log.execute(); });
        ++sent;
    }
    if (progress)
        progress(sent, total);
    // Reached with no package ticked, and also when the ticked packages hold no files. Nothing has
    // been printed or logged in either case.
    if (sent == 0) {
        prompts.warning(QStringLiteral("É Necessário selecionar ao menos um arquivo!"));
        throw SilentAbort();
    }
    prompts.information(QStringLiteral("Registros Enviados com Sucesso!"));
    return true;
}

// Callers must clear key 1 beforehand. The ids are written to the list before the query opens,
// because its WHERE clause reads them from there.
db::Query GrfPrinting::tickedFiles() const {
    for (const GrfPackage& p : m_packages)
        if (!p.selecionadoNull && p.selecionado == 1)
            AddInClauseValue(connection(), 1, Value(p.idPacoteGrf.toDouble()));
    db::Query items(connection());
    items.addLine(QStringLiteral("SELECT A.*, P.DESCRICAO DESCRICAO_PACOTE"));
    items.addLine(QStringLiteral("  FROM VEXOR_PCP.ARQUIVOS_GRF A"));
    items.addLine(QStringLiteral("  JOIN VEXOR_PCP.PACOTE_GRF P ON P.ID_PACOTE_GRF = A.ID_PACOTE_GRF"));
    items.addLine(
        QStringLiteral(" WHERE A.ID_PACOTE_GRF IN (SELECT NUMERO FROM VEXOR.CLAUSULA_IN WHERE CHAVE = 1)"));
    items.open();
    return items;
}

// Although const, this rewrites the key 1 list in the database, as send() does. It neither prints
// nor adds log rows.
QByteArray GrfPrinting::previewZpl() const {
    ClearInClause(connection(), 1);
    db::Query items = tickedFiles();
    QByteArray zpl;
    for (items.first(); !items.eof(); items.next()) {
        const QString file = items.field(QStringLiteral("arquivo")).toString();
        const QString name = items.field(QStringLiteral("nome_arquivo")).toString().trimmed();
        // The stored file goes in first, in the same code page as when printed, so its graphic is
        // defined before the label below recalls it.
        zpl += os::toCp1252(file) + "\r\n";
        // Each stored graphic on a label of its own, with the file's name under it.
        const qsizetype at = file.indexOf(QLatin1String("~DG"), 0, Qt::CaseInsensitive);
        // The graphic's name lies between "~DG" and the next comma: "~DGR:LOGO.GRF,1024" has the
        // comma at 13, so 13 - 0 - 3 = 10 characters give "R:LOGO.GRF". A file without "~DG" gets
        // a label with only its name.
        const QString graphic =
            at < 0 ? QString() : file.mid(at + 3, file.indexOf(QLatin1Char(','), at) - at - 3);
        // ^CI28 selects UTF-8, which is why the texts of this label are encoded with toUtf8()
        // while the file above is not.
        zpl += "^XA^CI28^PW812";
        if (!graphic.isEmpty())
            zpl += "^FO20,50^XG" + graphic.toUtf8() + ",2,2^FS";
        // ^FH_ makes the underscore start a hexadecimal escape, and ^ and ~ would otherwise begin
        // commands. Underscores must be replaced first, or those of the other escapes would be
        // escaped again: "A^B_C" becomes "A_5EB_5FC".
        zpl += "^FO20,10^A0N,28,28^FH_^FD" +
               name.toUtf8().replace('_', "_5F").replace('^', "_5E").replace('~', "_7E") + "^FS^XZ\r\n";
    }
    return zpl;
}

void GrfPrinting::leave() {
    ClearInClause(connection(), 99);
}

// Clearing first leaves this layout as the only one under key 99, so load() ticks only the
// packages linked to it.
void prepareGrfLayout(db::Connection& connection, double layoutExpGrf) {
    ClearInClause(connection, 99);
    AddInClauseValue(connection, 99, Value(layoutExpGrf));
}

} // namespace pcr1::labels
