/*
 * Turns one finished PainelDia into display tables, notices and CSV files, without touching the
 * database. The table builders and the notice functions read the refresh they are given and keep
 * no state, so they can run in any order. For export, gravarCsv asks arquivosCsv for the name and
 * table pairs, textoCsv serialises each table, and campoCsv formats and quotes each cell. Cells
 * stay typed as QVariant until that last step, where the type decides the number format.
 */
#include "painel/TabelasPainel.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace pcr1::painel {

namespace {

// Fixes the cell type as LongLong, which campoCsv matches to write plain digits.
QVariant n(long long v) {
    return QVariant::fromValue(qlonglong(v));
}

// Pads to two digits, so 7 gives "07h" and the labels also sort correctly as text.
QString hora(int h) {
    return QStringLiteral("%1h").arg(h, 2, 10, QLatin1Char('0'));
}

// Formats by the cell's type first and quotes afterwards, so the separator test sees the final
// text. Types without a case of their own, such as strings and moments, go through textoCelula.
QString campoCsv(const QVariant& v) {
    QString s;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        s = QString::number(v.toLongLong()); // no thousands separator: a spreadsheet reads it as a number
        break;
    case QMetaType::Double:
        // Always two decimals with a decimal comma: 12.5 becomes "12,50". The comma needs no
        // quoting because fields are separated by ";".
        s = QString::number(v.toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
        break;
    default:
        s = textoCelula(v);
    }
    // A field holding a separator, a quote or a line break would split the row, so it is wrapped
    // in quotes and its inner quotes are doubled: a;b"c becomes "a;b""c".
    if (s.contains(QLatin1Char(';')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')) ||
        s.contains(QLatin1Char('\r')))
        s = QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return s;
}

} // namespace

Tabela tabelaEstacoes(const PainelDia& p, int minutosSilencio) {
    Tabela t{QStringLiteral("Estações"),
             {QStringLiteral("Estação"), QStringLiteral("Animais no dia"), QStringLiteral("Na última hora"),
              QStringLiteral("Último registro"), QStringLiteral("Situação")},
             {}};
    // The silence threshold only decides which text appears; the minutes shown run from the
    // station's last registration to p.agora, not to the current time. Integer division drops the
    // seconds, so 1799 s reads as 29 min.
    for (const EstacaoPainel& e : p.estacoes)
        t.linhas.push_back(
            {e.nome, n(e.total), n(e.ultimaHora), e.ultimoRegistro,
             p.silenciosa(e, minutosSilencio)
                 ? QStringLiteral("SEM REGISTRO HÁ %1 MIN").arg(e.ultimoRegistro.secsTo(p.agora) / 60)
                 : QStringLiteral("ativa")});
    return t;
}

// The columns are the hour, one per station in p.estacoes order, then the total. Header and rows
// walk the same vector, which keeps each count under its station's name.
Tabela tabelaRitmo(const PainelDia& p) {
    Tabela t{QStringLiteral("Animais registrados por hora"), {QStringLiteral("Hora")}, {}};
    for (const EstacaoPainel& e : p.estacoes)
        t.colunas << e.nome;
    t.colunas << QStringLiteral("Total");
    for (int h = 0; h < 24; ++h) {
        long long total = 0;
        std::vector<QVariant> linha{hora(h)};
        for (const EstacaoPainel& e : p.estacoes) {
            linha.push_back(n(e.porHora[size_t(h)]));
            total += e.porHora[size_t(h)];
        }
        // Hours without registrations at any station get no row, so the hours listed may have
        // gaps. With 3 and 5 registrations at hour 7 the row is "07h", 3, 5, 8.
        if (total == 0)
            continue;
        linha.push_back(n(total));
        t.linhas.push_back(std::move(linha));
    }
    return t;
}

Tabela tabelaLotes(const PainelDia& p) {
    Tabela t{QStringLiteral("Lotes do dia"),
             {QStringLiteral("Sequência"), QStringLiteral("Lote"), QStringLiteral("Destino"),
              QStringLiteral("Qualificação"), QStringLiteral("Programados"), QStringLiteral("Registrados"),
              QStringLiteral("Faltam"), QStringLiteral("% registrado"), QStringLiteral("NR"),
              QStringLiteral("EX"), QStringLiteral("NE")},
             {}};
    // The missing count is floored at zero while the percentage is not capped: 40 programmed and
    // 42 registered give 0 missing and 105 %. A lot with nothing programmed shows 0.0 instead of
    // dividing by zero.
    for (const LotePainel& l : p.lotes) {
        QString qualificacao = l.rastreado ? QStringLiteral("rastreado") : QStringLiteral("não rastreado");
        // The downgrade is appended to the traceability text, so a lot can read "rastreado,
        // rebaixado para" followed by the code.
        if (!l.rebaixado.isEmpty())
            qualificacao += QStringLiteral(", rebaixado para ") + l.rebaixado;
        t.linhas.push_back({l.sequencia, n(l.numeroLote), l.destino, qualificacao, n(l.programados),
                            n(l.registrados), n(std::max(0LL, l.programados - l.registrados)),
                            l.programados ? 100.0 * double(l.registrados) / double(l.programados) : 0.0,
                            n(l.nr), n(l.ex), n(l.ne)});
    }
    return t;
}

Tabela tabelaResultados(const PainelDia& p) {
    Tabela t{QStringLiteral("Resultados da classificação"),
             {QStringLiteral("Resultado"), QStringLiteral("Animais"), QStringLiteral("% do dia")},
             {}};
    // The map iterates in code order, so the empty code, shown as "(sem resultado)", comes first.
    // Shares are taken over p.registrados, not over the sum of the map: 30 of 120 gives 25.0. A
    // day without registrations gives 0.0.
    for (const auto& [codigo, quantos] : p.resultados)
        t.linhas.push_back({codigo.isEmpty() ? QStringLiteral("(sem resultado)") : codigo, n(quantos),
                            p.registrados ? 100.0 * double(quantos) / double(p.registrados) : 0.0});
    return t;
}

Tabela tabelaServico(const PainelDia& p) {
    Tabela t{QStringLiteral("Correlações com o EcoTrace por hora"),
             {QStringLiteral("Hora"), QStringLiteral("Enviadas"), QStringLiteral("Aceitas"),
              QStringLiteral("Recusadas ou falhas")},
             {}};
    for (int h = 0; h < 24; ++h) {
        const ServicoHora& s = p.servico[size_t(h)];
        // Attempts alone decide whether an hour gets a row; the accepted and failed counts are not
        // tested.
        if (s.enviadas)
            t.linhas.push_back({hora(h), n(s.enviadas), n(s.aceitas), n(s.falhas)});
    }
    return t;
}

Tabela tabelaResumo(const PainelDia& p) {
    Tabela t{QStringLiteral("Resumo do dia"), {QStringLiteral("Indicador"), QStringLiteral("Valor")}, {}};
    t.linhas.push_back({QStringLiteral("Animais programados"), n(p.programados)});
    t.linhas.push_back({QStringLiteral("Animais registrados"), n(p.registrados)});
    t.linhas.push_back({QStringLiteral("Registrados na última hora"), n(p.ultimaHora())});
    t.linhas.push_back({QStringLiteral("Perderam a qualificação"), n(p.perderamQualificacao())});
    // The member pointer selects which ServicoHora counter servicoTotal adds up, so one function
    // serves all three rows.
    t.linhas.push_back({QStringLiteral("Correlações enviadas"), n(p.servicoTotal(&ServicoHora::enviadas))});
    t.linhas.push_back({QStringLiteral("Correlações aceitas"), n(p.servicoTotal(&ServicoHora::aceitas))});
    t.linhas.push_back(
        {QStringLiteral("Correlações recusadas ou falhas"), n(p.servicoTotal(&ServicoHora::falhas))});
    return t;
}

// The first two notes hold for every database. The third explains the layout table and appears
// only when that table exists; avisos reports the opposite case.
QStringList notasEtiquetas(const PainelDia& p) {
    QStringList notas;
    notas << QStringLiteral("O banco não guarda cada etiqueta impressa: a impressão vai direto à porta da "
                            "impressora, depois da gravação, sem linha no banco. Por isso não se sabe aqui "
                            "quantas etiquetas saíram, nem as reimpressões.");
    notas << QStringLiteral(
        "Falhas de impressão ficam no log de texto da estação (pasta LogPDV do computador "
        "da estação), não no banco: confira lá.");
    if (p.opcionais.layoutExp)
        notas << QStringLiteral("De cada layout o banco guarda só a data do último uso: um layout usado hoje "
                                "aparece uma vez, sem a contagem de usos.");
    return notas;
}

QStringList avisos(const PainelDia& p) {
    QStringList a;
    // The three pace cases exclude each other, and the service case must be tested first: it can
    // occur with or without the station table, and there semHora counts animals without an
    // accepted correlation rather than without a recorded moment.
    if (p.ritmoPeloServico) {
        // The parentheses keep the conditional together, so the chosen reason and the shared
        // ending are joined into one notice instead of two list entries.
        a << (p.opcionais.estacaoRegistro
                  ? QStringLiteral("A tabela da hora e da estação de cada gravação "
                                   "(VEXOR_PEC.REGISTRO_ABATE_ESTACAO) não tem nada deste dia: ")
                  : QStringLiteral("Este banco não registra a hora nem a estação de cada gravação "
                                   "(VEXOR_PEC.REGISTRO_ABATE_ESTACAO): ")) +
                 QStringLiteral("o ritmo por hora é o da linha inteira, pela hora em que o serviço EcoTrace "
                                "aceitou a correlação de cada animal; o ritmo por estação precisa dessa "
                                "tabela preenchida.");
        if (p.semHora > 0)
            a << QStringLiteral("%1 animais do dia não têm correlação aceita no registro de integração e "
                                "ficam fora do ritmo.")
                     .arg(numeroBr(p.semHora));
    } else if (!p.opcionais.estacaoRegistro)
        a << QStringLiteral("Este banco não registra a hora nem a estação de cada gravação "
                            "(VEXOR_PEC.REGISTRO_ABATE_ESTACAO): o ritmo por hora e por estação não pode ser "
                            "mostrado; lotes e resultados sim.");
    else if (p.semHora > 0)
        a << QStringLiteral("%1 animais do dia não têm hora nem estação registradas e ficam fora do ritmo.")
                 .arg(numeroBr(p.semHora));
    if (p.filtroEstacaoIgnorado)
        a << QStringLiteral("A estação %1 foi pedida, mas o banco não registra a estação das gravações: "
                            "os números são de todas as estações.")
                 .arg(p.filtro.estacao);
    if (!p.opcionais.integracaoLog)
        a << QStringLiteral("Este banco não tem o registro de integração (VEXOR_MAT.INTEGRACAO_LOG): "
                            "nada sobre o serviço EcoTrace.");
    if (!p.opcionais.grfImpressao)
        a << QStringLiteral(
            "Este banco não tem o registro de envio de GRF (VEXOR_PCP.ARQUIVOS_GRF_IMPRESSAO).");
    if (!p.opcionais.layoutExp)
        a << QStringLiteral("Este banco não tem os layouts de etiqueta (VEXOR_VEN.LAYOUT_EXP).");
    return a;
}

// Pairs each file name with its table: some are built here from the counters, the others are
// copied as they were read into PainelDia. A table without rows still gets its file, holding just
// the header.
std::vector<ArquivoCsv> arquivosCsv(const PainelDia& p, int minutosSilencio) {
    return {{QStringLiteral("resumo.csv"), tabelaResumo(p)},
            {QStringLiteral("ritmo_por_hora.csv"), tabelaRitmo(p)},
            {QStringLiteral("estacoes.csv"), tabelaEstacoes(p, minutosSilencio)},
            {QStringLiteral("lotes.csv"), tabelaLotes(p)},
            {QStringLiteral("resultados.csv"), tabelaResultados(p)},
            {QStringLiteral("anomalias.csv"), p.anomalias},
            {QStringLiteral("perdas_qualificacao.csv"), p.perdasPorLote},
            {QStringLiteral("servico_por_hora.csv"), tabelaServico(p)},
            {QStringLiteral("falhas_servico.csv"), p.ultimasFalhas},
            {QStringLiteral("correlacoes_nao_aceitas.csv"), p.correlacoesSemSucesso},
            {QStringLiteral("layouts_etiqueta.csv"), p.layouts},
            {QStringLiteral("envios_grf.csv"), p.envioGrf}};
}

QByteArray textoCsv(const Tabela& t) {
    // The byte-order mark goes once, before the header. The table's title is not written, so the
    // first record is the column names.
    QByteArray out("\xEF\xBB\xBF");
    QStringList campos;
    for (const QString& c : t.colunas)
        campos << campoCsv(c);
    out += campos.join(QLatin1Char(';')).toUtf8() + "\r\n";
    for (const auto& linha : t.linhas) {
        // The list is reused for each record and must be emptied, or every row would repeat the
        // fields before it.
        campos.clear();
        for (const QVariant& v : linha)
            campos << campoCsv(v);
        out += campos.join(QLatin1Char(';')).toUtf8() + "\r\n";
    }
    return out;
}

// Files are written one after another and the first failure stops the export. Those committed
// before it stay in the folder, although the caller receives the exception and not their names.
QStringList gravarCsv(const PainelDia& p, const QString& pasta, int minutosSilencio) {
    if (!QDir().mkpath(pasta))
        throw Error(QStringLiteral("não foi possível criar a pasta %1").arg(pasta));
    QStringList escritos;
    for (const ArquivoCsv& a : arquivosCsv(p, minutosSilencio)) {
        const QString caminho = QDir(pasta).filePath(a.nome);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves an earlier export of that name intact. The conditions short-circuit in the
        // order open, write, commit.
        QSaveFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(textoCsv(a.tabela)) < 0 || !f.commit())
            throw Error(QStringLiteral("não foi possível gravar %1: %2").arg(caminho, f.errorString()));
        escritos << caminho;
    }
    return escritos;
}

} // namespace pcr1::painel
