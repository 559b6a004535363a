/*
 * Finds out whether a printer is ready before a label is sent. queryStatus picks the way to ask by
 * the kind of target: a network printer gets a ~HS question over its own short connection, a CUPS
 * queue is read from the options of its destination. The answers go to parseHostStatus and
 * cupsQueueStatus, which work on plain data and need no printer. Both collect operator texts and
 * end in fromProblems, while whatever cannot be asked or read becomes Unknown with the reason in
 * detail.
 */
#include "platform/print/PrinterStatus.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <cups/cups.h>

namespace pcr1::print {

namespace {

const QString kNoLabels = QStringLiteral("Impressora sem etiquetas");
const QString kNoRibbon = QStringLiteral("Impressora sem fita (ribbon)");
const QString kHeadOpen = QStringLiteral("Impressora com a cabeça de impressão aberta");
const QString kPaused = QStringLiteral("Impressora em pausa");
const QString kBufferFull = QStringLiteral("Impressora com a memória de recepção cheia");
const QString kOffline = QStringLiteral("Impressora desligada ou desconectada");

PrinterStatus unknown(const QString& why) {
    PrinterStatus s;
    s.state = PrinterStatus::State::Unknown;
    s.detail = why;
    return s;
}

// Ready means an empty list. Duplicates are removed because several causes share a text:
// cover-open and door-open together give kHeadOpen once.
PrinterStatus fromProblems(QStringList problems, const QString& detail) {
    PrinterStatus s;
    problems.removeDuplicates();
    s.state = problems.isEmpty() ? PrinterStatus::State::Ready : PrinterStatus::State::Problem;
    s.problems = problems;
    s.detail = detail;
    return s;
}

// A flag field of the host status is one digit, 0 or 1; anything else means the answer is not
// one we can read.
bool flag(const QList<QByteArray>& fields, int i, bool& ok) {
    if (i >= fields.size() || (fields[i] != "0" && fields[i] != "1")) {
        ok = false;
        // ok is only ever cleared here, so one unreadable field spoils the whole answer, whatever
        // the later fields hold.
        return false;
    }
    return fields[i] == "1";
}

PrinterStatus askNetworkPrinter(const PortTarget& t, const Timeouts& timeouts) {
    // One deadline covers the connection and the reading: if connecting takes 400 ms of 1500, 1100
    // ms remain for the answer.
    const QDeadlineTimer deadline(timeouts.statusMs);
    QTcpSocket socket;
    socket.connectToHost(t.host, t.tcpPort);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return unknown(QStringLiteral("sem conexão para consultar o estado: ") + socket.errorString());
    socket.write("~HS");
    QByteArray answer;
    // The answer is three framed strings; a printer that sends fewer in time is not known.
    while (answer.count('\x03') < 3) {
        // The size limit stops a peer that keeps sending without ever completing three strings.
        if (deadline.hasExpired() || answer.size() > 4096)
            break;
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        answer += socket.readAll();
    }
    socket.abort();
    if (answer.isEmpty())
        return unknown(QStringLiteral("a impressora não respondeu à consulta de estado"));
    // An incomplete answer is passed on too; parseHostStatus needs the first two strings and gives
    // Unknown without them.
    return parseHostStatus(answer);
}

PrinterStatus askCups(const PortTarget& t) {
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    const QByteArray name = t.queue.toUtf8();
    // An empty queue name becomes null, which asks CUPS for the default destination.
    cups_dest_t* d = cupsGetDest(name.isEmpty() ? nullptr : name.constData(), nullptr, n, dests);
    if (!d) {
        cupsFreeDests(n, dests);
        return unknown(QStringLiteral("fila de impressão não encontrada no CUPS"));
    }
    const QString queue = QString::fromUtf8(d->name);
    auto option = [&](const char* key) {
        // A missing option comes back as null and turns into an empty string, so a missing
        // printer-state fails toInt below.
        return QString::fromUtf8(cupsGetOption(key, d->num_options, d->options));
    };
    bool stateOk = false;
    const int state = option("printer-state").toInt(&stateOk);
    const QString reasons = option("printer-state-reasons");
    const QString accepting = option("printer-is-accepting-jobs");
    // The option lambda reads through d, which points into this list, so it must not be called
    // after this line.
    cupsFreeDests(n, dests);
    if (!stateOk)
        return unknown(QStringLiteral("o CUPS não informou o estado da fila ") + queue);
    // Only an explicit "false" counts as not accepting; a missing option counts as accepting.
    return cupsQueueStatus(queue, state, reasons.split(QLatin1Char(','), Qt::SkipEmptyParts),
                           accepting.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0);
}

} // namespace

PrinterStatus parseHostStatus(const QByteArray& answer) {
    QList<QByteArray> strings;
    qsizetype from = 0;
    while (true) {
        // Bytes outside an STX...ETX pair are skipped, and a last string without its ETX is
        // dropped.
        const qsizetype stx = answer.indexOf('\x02', from);
        if (stx < 0)
            break;
        const qsizetype etx = answer.indexOf('\x03', stx + 1);
        if (etx < 0)
            break;
        strings.append(answer.mid(stx + 1, etx - stx - 1));
        from = etx + 1;
    }
    // Control bytes are made visible for the log, STX as %02 for example, while commas and spaces
    // stay readable.
    const QString raw = QString::fromLatin1(answer.left(200).toPercentEncoding(" ,"));
    if (strings.size() < 2)
        return unknown(QStringLiteral("resposta de estado ilegível: ") + raw);
    const QList<QByteArray> first = strings[0].trimmed().split(',');
    const QList<QByteArray> second = strings[1].trimmed().split(',');
    bool ok = true;
    // Fields count from 0. A first string "030,1,0,1245,000,0" gives paperOut true, paused false
    // and bufferFull false.
    const bool paperOut = flag(first, 1, ok);
    const bool paused = flag(first, 2, ok);
    const bool bufferFull = flag(first, 5, ok);
    const bool headOpen = flag(second, 2, ok);
    const bool ribbonOut = flag(second, 3, ok);
    if (!ok)
        return unknown(QStringLiteral("resposta de estado ilegível: ") + raw);
    QStringList problems;
    if (paperOut)
        problems << kNoLabels;
    if (ribbonOut)
        problems << kNoRibbon;
    if (headOpen)
        problems << kHeadOpen;
    if (paused)
        problems << kPaused;
    if (bufferFull)
        problems << kBufferFull;
    return fromProblems(problems, raw);
}

PrinterStatus cupsQueueStatus(const QString& queue, int printerState, const QStringList& reasons,
                              bool accepting) {
    QStringList problems;
    // Other states add no problem by themselves; the reasons may still do so.
    if (printerState == 5)
        problems << QStringLiteral("Fila de impressão %1 parada").arg(queue);
    if (!accepting)
        problems << QStringLiteral("Fila de impressão %1 não está aceitando trabalhos").arg(queue);
    for (const QString& r : reasons) {
        // "-report" is what the queue only tells; "-warning" and "-error" stop or will stop it.
        const QString reason = r.trimmed();
        // Prefixes are compared so that a severity suffix does not matter: "media-empty-error"
        // gives kNoLabels. A reason that matches no prefix, such as "none", adds no problem but
        // stays in detail.
        if (reason.startsWith(QLatin1String("media-empty")) ||
            reason.startsWith(QLatin1String("media-needed")))
            problems << kNoLabels;
        else if (reason.startsWith(QLatin1String("offline")))
            problems << kOffline;
        else if (reason.startsWith(QLatin1String("marker-supply-empty")))
            problems << kNoRibbon;
        else if (reason.startsWith(QLatin1String("cover-open")) ||
                 reason.startsWith(QLatin1String("door-open")))
            problems << kHeadOpen;
        else if (reason.startsWith(QLatin1String("media-jam")))
            problems << QStringLiteral("Etiqueta presa na impressora");
    }
    return fromProblems(problems, reasons.join(QLatin1Char(',')));
}

PrinterStatus queryStatus(const PortTarget& target, const Timeouts& timeouts) {
    switch (target.kind) {
    case PortTarget::Kind::Tcp:
        return askNetworkPrinter(target, timeouts);
    case PortTarget::Kind::Spool:
        return askCups(target);
    case PortTarget::Kind::Path:
    case PortTarget::Kind::Unmapped:
        break;
    }
    // Devices, files and unmapped names are not opened here; a missing mapping shows up when the
    // output is opened.
    return unknown(QStringLiteral("a porta não informa o estado da impressora"));
}

} // namespace pcr1::print
