/*
 * Runs the station screen as a sequence of steps named by function keys. The current step lives in
 * operacaoTela.atalhoAcionado: a caller stores it and then calls ExecutarPasso, which resets the
 * panels, acts on the step and may store another one for later. FormKeyDown feeds it keys, while
 * FormKeyPress gathers a keyboard-style reader code and hands it to ProcessarLeitura, which turns
 * the code into a step and, where it carries one, a field value. The flags selecionouLoteAbate,
 * leuBrinco and leuCracha decide which steps may open their field: lot first, then ear tag, then
 * the rest. The other units reach these functions through the context's controlador, which
 * instalarControlador fills.
 */
#include "station/Navegacao.h"

#include "library/U_VEXOR7.h"
#include "platform/Error.h"
#include "station/CamposCaptura.h"
#include "station/Classificacao.h"
#include "station/Elegibilidade.h"
#include "station/Identificacao.h"
#include "station/Paineis.h"
#include "station/Parametros.h"
#include "station/Registro.h"
#include "station/SelecaoLote.h"
#include "station/SlaughterLabel.h"

#include <cmath>

namespace pcr1::station {

namespace {

const QString kLerBrinco = QStringLiteral("É necessário LER O BRINCO antes !");
const QString kLerBrincoF4 = QStringLiteral("É necessário LER O BRINCO antes!");

QString nome(const char* n) {
    return QString::fromLatin1(n);
}

// Copies from RegistroAbate without refreshing it, so the lot must be loaded or selected first.
// The quantity label reads "slaughtered - total", for example "12 - 40".
void mostrarLote(StationContext& c) {
    const auto& r = c.RegistroAbate;
    c.ui[QStringLiteral("lblDescricaoLote")].text = r.sequenciaLote.toString();
    c.ui[QStringLiteral("lblDescricaoQtd")].text =
        r.quantidadeCbAbatidaLote.toString() + QStringLiteral(" - ") + r.quantidadeCbLote.toString();
    c.ui[QStringLiteral("lblDescricaoDestino")].text = r.destino.siglaDestinoRebaixada.toString();
}

void ativarCampo(StationContext& c, const char* painel, const char* campo) {
    c.ui[nome(painel)].enabled = true;
    c.ui[nome(campo)].enabled = true;
    c.ui.focar(nome(campo), true);
}

// An F-key step whose field needs an ear tag: F5 keeps its step, the others fall back to F2.
void passoComBrinco(StationContext& c, void (*ativar)(StationContext&), bool voltaParaBrinco) {
    if (c.operacaoTela.leuBrinco) {
        ativar(c);
        return;
    }
    c.ui.mensagem(kLerBrinco);
    // Only the stored step goes back to F2; the tag field is not opened here. The stored value
    // still matters, because ProcessarLeitura takes the next plain reading as an ear tag when the
    // step is F2.
    if (voltaParaBrinco)
        c.operacaoTela.atalhoAcionado = VK_F2;
}

// Beyond this a number no longer fits the fields (nor a 64-bit integer): such a reading is
// refused as one that is not a number.
constexpr double kMaiorNumeroLido = 1e15;

// Accepts comma or point as the decimal mark: "12,5" gives 12.5, while "1.234,5" turns into
// "1.234.5" and is refused. The limit test also refuses infinity and NaN, since comparing NaN
// gives false. numero is written even on refusal, so callers must test the result first.
bool lerNumero(const QString& resto, double& numero) {
    QString t = resto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    numero = t.toDouble(&ok);
    return ok && !t.isEmpty() && std::fabs(numero) < kMaiorNumeroLido;
}

QString numeroComoTexto(double n) {
    // The range test comes before the cast because converting a double outside the qint64 range is
    // undefined. 24.0 becomes "24"; 2.5 takes the second path and gets the configured decimal
    // separator.
    if (std::fabs(n) < kMaiorNumeroLido && n == std::trunc(n))
        return QString::number(qint64(n));
    return QString::number(n, 'g', 15).replace(QLatin1Char('.'), Value::decimalSeparator());
}

// Day/month/year as people type it: one- or two-digit day and month, two- or four-digit year
// (two digits are this century's). Anything else is no date.
QDate lerDataCurta(const QString& texto) {
    // Worked case: "5/3/24" splits into 5, 3 and 24, the year becomes 2024, and the result is 5
    // March 2024.
    const QStringList partes = texto.trimmed().split(QLatin1Char('/'));
    if (partes.size() != 3)
        return {};
    int numeros[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const QString& p = partes[i];
        const bool tamanho = i < 2 ? (p.size() == 1 || p.size() == 2) : (p.size() == 2 || p.size() == 4);
        bool ok = tamanho;
        // isDigit() also accepts digits of other scripts, hence the ASCII bound. With at most four
        // ASCII digits left, the toInt() below cannot fail or overflow.
        for (QChar ch : p)
            ok = ok && ch.isDigit() && ch.unicode() < 128;
        if (!ok)
            return {};
        numeros[i] = p.toInt();
    }
    const int ano = partes[2].size() == 2 ? 2000 + numeros[2] : numeros[2];
    // The calendar check is left to QDate: 31/02/2024 passes the shape tests but yields an invalid
    // date, so the caller has to ask isValid().
    return QDate(ano, numeros[1], numeros[0]);
}

// Chooses the step after an accepted ear tag, without running it. With method C and no badge read
// yet it is F4, otherwise F5. If the tag was not accepted, or pontoLeituraCracha is not 1, the
// step stays as it was.
void depoisDoBrinco(StationContext& c) {
    if (c.operacaoTela.leuBrinco && ehUm(c.Parametros.pontoLeituraCracha)) {
        const bool metodoC = ehTexto(c.Parametros.metodoIdentificaAnimalAbate, "C");
        c.operacaoTela.atalhoAcionado = (!metodoC || c.operacaoTela.leuCracha) ? VK_F5 : VK_F4;
    }
}

} // namespace

void instalarControlador(StationContext& c) {
    c.controlador.executarPasso = ExecutarPasso;
    c.controlador.processarLeitura = ProcessarLeitura;
    // Unlike PassoInicio, the PassoProximoAnimal case does not clear the RFID tag itself, so it is
    // cleared here once the step has run.
    c.controlador.proximoAnimal = [](StationContext& ctx) {
        ctx.operacaoTela.atalhoAcionado = PassoProximoAnimal;
        ExecutarPasso(ctx);
        LimparTagRFID(ctx);
    };
}

void ExecutarPasso(StationContext& c) {
    // What the last confirmation left for later comes first: no step meets the animal before it.
    c.concluirAdiados();
    auto& op = c.operacaoTela;
    auto& ui = c.ui;
    const auto& p = c.Parametros;
    FecharListas(c);
    ResetarPaineis(c);
    // Taken before the switch, so the answer reflects the state on entry whatever the cases clear.
    // When true, the classification fields survive the change of animal.
    const bool ultimoBrincoEraCodigo = c.SiglaRastreabilidade.contem(c.ultimoBrincoLido);

    switch (op.atalhoAcionado) {
    case PassoInicio:
        op.leuCracha = false;
        LimparAnimal(c);
        LimparTagRFID(c);
        // F3 is stored but not run: the lot selection waits for the next call. Until it succeeds,
        // the cleared selecionouLoteAbate makes F2 refuse the ear tag.
        op.atalhoAcionado = VK_F3;
        op.selecionouLoteAbate = false;
        for (const char* n : {"lblDescricaoLote", "lblDescricaoQtd", "lblDescricaoDestino"})
            ui[nome(n)].text = QStringLiteral("?");
        if (!ultimoBrincoEraCodigo)
            limparCamposClassificacao(c, true);
        break;
    case PassoProximoAnimal:
        op.leuCracha = false;
        ui.limparMensagens();
        LimparAnimal(c);
        c.definirTexto(QStringLiteral("edtBrinco"), QStringLiteral("?"));
        ui[QStringLiteral("pnlAguardandoBrinco")].visible = true;
        if (!ultimoBrincoEraCodigo)
            limparCamposClassificacao(c, false);
        // The lot is refreshed before mostrarLote and loteEsgotado, because both read
        // RegistroAbate; the other order would show and judge the previous figures.
        if (!ehUm(p.utilizaSeqLoteAutomatica))
            AtualizarDadosLote(c);
        else
            SelecionarLoteEscala(c);
        mostrarLote(c);
        CalcularSequenciaAbate(c);
        if (loteEsgotado(c.RegistroAbate))
            ui.mensagem(QStringLiteral("LOTE ENCERRADO!"), cores::vermelho);
        else if (op.selecionouLoteAbate)
            ui.mensagem(QStringLiteral("Aguardando Leitura do BRINCO!"));
        op.leuCracha = false;
        op.atalhoAcionado = VK_F2;
        break;
    case VK_F1:
        // Returning here leaves the step stored but skips the painting, the confirmation update
        // and the event processing at the end. F9, F10 and F11 do the same when their panels are
        // hidden.
        if (!ui[QStringLiteral("pnlTipificacaoQualidade")].visible)
            return;
        passoComBrinco(c, AtivarTipificacao, true);
        break;
    case VK_F2:
        if (op.selecionouLoteAbate) {
            ui[QStringLiteral("pnlAguardandoBrinco")].visible = false;
            ativarCampo(c, "pnlEdtBrinco", "edtBrinco");
        } else {
            op.atalhoAcionado = VK_F3;
            ui.mensagem(QStringLiteral("Selecione o Lote para informar o Brinco!"));
        }
        break;
    case VK_F3:
        ui.limparMensagens();
        c.listasLidas.esquecer();
        c.etiquetaLida.forget();
        if (!ehUm(p.utilizaSeqLoteAutomatica)) {
            SelecionarLoteManual(c);
        } else {
            SelecionarLoteEscala(c);
            ui.mensagem(QStringLiteral("Está parametrizado para seguir a sequência da ESCALA DE ABATE."));
        }
        // With reader type L, or with no lot selected, this block is skipped: it neither moves the
        // step to F2 nor resets the tag text.
        if (op.selecionouLoteAbate && !ehTexto(p.tipo_leitor, "L")) {
            op.atalhoAcionado = VK_F2;
            ui[QStringLiteral("pnlAguardandoBrinco")].visible = true;
            CalcularSequenciaAbate(c);
            c.definirTexto(QStringLiteral("edtBrinco"), QStringLiteral("?"));
            if (!c.SiglaRastreabilidade.contem(c.ultimoBrincoLido))
                limparCamposClassificacao(c, false);
        }
        mostrarLote(c);
        if (!c.RegistroAbate.idLoteAbate.isNull())
            CarregarCarimbos(c, c.RegistroAbate.idLoteAbate.toDouble());
        c.RegistroAbate.id_recebimento_gado = Value();
        break;
    // Outcome by reading point and method. Point not 1: method C announces the badge for the
    // second point and moves on to F5, or back to F2 without a tag; other methods only show a
    // message. Point 1: method E shows a message, method C opens the badge field if the tag was
    // read, and any other method does nothing.
    case VK_F4: {
        const bool ponto1 = ehUm(p.pontoLeituraCracha);
        const bool metodoC = ehTexto(p.metodoIdentificaAnimalAbate, "C");
        const bool metodoE = ehTexto(p.metodoIdentificaAnimalAbate, "E");
        if (!ponto1 && !metodoC) {
            ui.mensagem(QStringLiteral("A Etiqueta será impressa no 2º PONTO!"));
        } else if (!ponto1) {
            c.modal.notice(QStringLiteral("O Crachá será lido no 2º Ponto de Controle!"), 15, false);
            if (op.leuBrinco) {
                // Only stored: AtivarSexo is not called in this run, so the sex field opens when
                // F5 is next executed.
                op.atalhoAcionado = VK_F5;
            } else {
                op.atalhoAcionado = VK_F2;
                ui.mensagem(kLerBrincoF4);
            }
        } else if (metodoE) {
            ui.mensagem(QStringLiteral("A Etiqueta será impressa ao CONFIRMAR com F12!"));
        } else if (metodoC) {
            if (op.leuBrinco) {
                ativarCampo(c, "pnlEdtCracha", "edtCracha");
            } else {
                op.atalhoAcionado = VK_F2;
                ui.mensagem(kLerBrincoF4);
            }
        }
        break;
    }
    case VK_F5:
        passoComBrinco(c, AtivarSexo, false);
        break;
    case VK_F6:
        passoComBrinco(c, AtivarIdade, true);
        break;
    case VK_F7:
        passoComBrinco(c, AtivarRaca, true);
        break;
    case VK_F8:
        passoComBrinco(c, AtivarDesclassificacao, true);
        break;
    case VK_F9:
        // F9 needs both panels visible but no ear tag, so it calls AtivarGenero directly instead
        // of going through passoComBrinco.
        if (!ui[QStringLiteral("pnlGeneroCarimbo")].visible ||
            !ui[QStringLiteral("pnlGeneroContainer")].visible)
            return;
        AtivarGenero(c);
        break;
    case VK_F10:
        if (!ui[QStringLiteral("pnlGeneroCarimbo")].visible ||
            !ui[QStringLiteral("pnlCarimboContainer")].visible)
            return;
        passoComBrinco(c, AtivarCarimbo, true);
        break;
    case VK_F11:
        if (!ui[QStringLiteral("pnlTipificacaoQualidade")].visible)
            return;
        passoComBrinco(c, AtivarQualidade, true);
        break;
    default: // F12 and "no step"
        break;
    }

    PintarAnomalias(c);
    HabilitarConfirmacao(c);
    // F12 has no case of its own, so the confirmation runs after the panels are reset, the
    // anomalies painted and the confirm state updated.
    if (op.atalhoAcionado == VK_F12)
        btnConfirmaClick(c);
    c.processarEventos();
}

// Tries the forms of a code in a fixed order, and the first match wins: whole commands, one-letter
// prefixes with a number, "DM", "BC", and finally a plain reading whose meaning depends on the
// current step.
void ProcessarLeitura(StationContext& c, const QString& codigoLido) {
    c.concluirAdiados();
    auto& op = c.operacaoTela;
    auto& ui = c.ui;
    ui.limparMensagens();
    const QString codigo = codigoLido.trimmed();

    static const std::pair<const char*, int> comandos[] = {
        {"900000", VK_F12}, {"F1", VK_F1}, {"F2", VK_F2}, {"F3", VK_F3}, {"F4", VK_F4},  {"F5", VK_F5},
        {"F6", VK_F6},      {"F7", VK_F7}, {"F8", VK_F8}, {"F9", VK_F9}, {"F11", VK_F11}};
    bool tratado = false;
    for (const auto& [texto, passo] : comandos) {
        // The whole code is compared, so "F11" is not mistaken for "F1".
        if (codigo == QLatin1String(texto)) {
            op.atalhoAcionado = passo;
            ExecutarPasso(c);
            tratado = true;
            break;
        }
    }

    // Runs the step before parsing the number, so "I24" performs F6 and then yields 24, while "IX"
    // still performs F6 but leaves the field untouched.
    auto comando = [&](int passo) {
        op.atalhoAcionado = passo;
        ExecutarPasso(c);
        double n = 0;
        const bool numero = lerNumero(codigo.mid(1), n);
        return std::make_pair(numero, n);
    };

    if (!tratado && !codigo.isEmpty()) {
        const QChar p0 = codigo.at(0);
        // Codes starting with "SB" are not sex commands; they fall through to the plain reading
        // below. "S1" means M and "S2" means F; another number keeps the current text, which is
        // still validated.
        const bool sexo = p0 == QLatin1Char('S') && !(codigo.size() > 1 && codigo.at(1) == QLatin1Char('B'));
        if (sexo) {
            const auto [ok, n] = comando(VK_F5);
            if (ok) {
                if (n == 1)
                    c.definirTexto(QStringLiteral("edtSexo"), QStringLiteral("M"));
                else if (n == 2)
                    c.definirTexto(QStringLiteral("edtSexo"), QStringLiteral("F"));
                ValidarSexo(c);
            }
            // Set even when the number was refused, so that a prefixed code is not retried as an
            // ear tag or badge. The other prefixes follow the same rule.
            tratado = true;
        } else if (p0 == QLatin1Char('I')) {
            const auto [ok, n] = comando(VK_F6);
            if (ok) {
                c.definirTexto(QStringLiteral("edtIdade"), numeroComoTexto(n));
                ValidarIdade(c);
            }
            tratado = true;
        } else if (p0 == QLatin1Char('R')) {
            const auto [ok, n] = comando(VK_F7);
            if (ok) {
                ui.lookups[QStringLiteral("dblkRaca")].selectWhere(QStringLiteral("CODIGO_RACA"), Value(n));
                ValidarRaca(c);
            }
            tratado = true;
        } else if (p0 == QLatin1Char('T')) {
            const auto [ok, n] = comando(VK_F1);
            if (ok) {
                ui.lookups[QStringLiteral("DBLkTipificacao")].selectWhere(
                    QStringLiteral("ID_TIPIFICACAO_CARCACA"), Value(n));
                CapturarTipificacao(c, true);
            }
            tratado = true;
        } else if (p0 == QLatin1Char('Q')) {
            const auto [ok, n] = comando(VK_F11);
            if (ok) {
                ui.lookups[QStringLiteral("DBLkQualidade")].selectWhere(
                    QStringLiteral("ID_QUALIDADE_CARCACA"), Value(n));
                CapturarQualidade(c, true);
            }
            tratado = true;
        } else if (p0 == QLatin1Char('G')) {
            const auto [ok, n] = comando(VK_F9);
            if (ok) {
                // The list is loaded before the row is sought, whether or not the F9 step got as
                // far as AtivarGenero.
                CarregarEspecies(c);
                ui.lookups[QStringLiteral("DBLkGenero")].selectWhere(QStringLiteral("ID_ESPECIE_GADO"),
                                                                     Value(n));
                CapturarGenero(c);
            }
            tratado = true;
        }
    }

    if (!tratado && codigo.startsWith(QLatin1String("DM"))) {
        op.atalhoAcionado = VK_F8;
        ExecutarPasso(c);
        // Checked before adding: with eight entries a ninth still goes in, and the reading after
        // that starts from an empty list.
        if (ui.desclassificacoes.size() > 8)
            ui.desclassificacoes.clear();
        const QString sigla = codigo.mid(2).trimmed();
        const auto& motivos = ui.lookups[QStringLiteral("dblkDesclassificacao")];
        const int col = motivos.columnIndex(QStringLiteral("SIGLA"));
        if (col >= 0)
            for (const auto& row : motivos.rows)
                if (row[col].toString() == sigla) {
                    ui.desclassificacoes.push_back({sigla, false});
                    break;
                }
        // Checks the entries listed before this reading too, not just the new one. An unknown code
        // adds nothing but still reaches this point.
        for (auto& item : ui.desclassificacoes)
            item.checked = true;
        MarcarDesclassificacaoManual(c);
        tratado = true;
    }

    if (!tratado && codigo.startsWith(QLatin1String("BC"))) {
        // The step is run first so that the field is opened before it receives the text. For
        // "BC123" the tag is "123", passed on here without NormalizarBrinco.
        op.atalhoAcionado = VK_F2;
        ExecutarPasso(c);
        const QString brinco = codigo.mid(2);
        c.definirTexto(QStringLiteral("edtBrinco"), brinco);
        ProcessarBrinco(c, brinco);
        depoisDoBrinco(c);
        tratado = true;
    }

    if (!tratado) {
        // May leave by SilentAbort on an ambiguous short number, in which case the panel updates
        // at the end do not run. At steps other than F2 and F4 the text is dropped.
        const QString texto = NormalizarBrinco(c, codigo).trimmed();
        if (!texto.isEmpty()) {
            if (op.atalhoAcionado == VK_F2) {
                c.definirTexto(QStringLiteral("edtBrinco"), texto);
                ProcessarBrinco(c, texto);
                depoisDoBrinco(c);
            } else if (op.atalhoAcionado == VK_F4) {
                c.definirTexto(QStringLiteral("edtCracha"), texto);
                ProcessarCracha(c, texto);
                if (op.leuCracha)
                    op.atalhoAcionado = VK_F5;
            }
        }
    }

    ResetarPaineis(c);
    PintarAnomalias(c);
    HabilitarConfirmacao(c);
}

void FormKeyDown(StationContext& c, int& key, TShiftState shift) {
    c.concluirAdiados();
    // Applies to the keyboard only: a scanned "F8" or "DM" code goes straight to ExecutarPasso,
    // without clearing this flag or rebuilding the list here.
    if (key == VK_F8) {
        c.RegistroAbate.anomalias.desclassificadoCanaleta = false;
        ReconstruirListaDesclassificacao(c);
    }
    if (isFunctionKey(key)) {
        c.operacaoTela.atalhoAcionado = key;
        ExecutarPasso(c);
        return;
    }
    // 66 and 98 are the character codes of B and b. The typed code is put in upper case because
    // ProcessarLeitura compares its prefixes in upper case.
    if (shift.ctrl && shift.shift && (key == 66 || key == 98)) {
        const QString r = c.modal.input(QStringLiteral("Código de Barras - MANUAL"),
                                        QStringLiteral("Código de Barras:"), QString());
        if (!r.trimmed().isEmpty())
            ComDataPacketPacket(c, r.toUpper());
        return;
    }
    // 68 and 100 are D and d. A blank answer changes nothing; one that is no date, such as
    // "31/02/2024", sets the server's current date.
    if (shift.ctrl && shift.shift && (key == 68 || key == 100)) {
        const QString r = c.modal.input(QStringLiteral("Alteração Data Abate"), QStringLiteral("Data Abate:"),
                                        c.ui[QStringLiteral("edtDataAbate")].text);
        if (!r.trimmed().isEmpty()) {
            const QDate d = lerDataCurta(r);
            c.setDataAbate(d.isValid() ? d : ServerDateTime(c.conn).date());
            ++c.ui.revision;
        }
        return;
    }
    if (key == VK_RETURN) {
        bool ok = false;
        const double seq = c.ui[QStringLiteral("edtSequenciaAbate")].text.trimmed().toDouble(&ok);
        // A positive sequence number issues the label and keeps the panel as it is. Empty text,
        // zero or a non-number closes the panel instead and cancels the second copy.
        if (ok && seq > 0) {
            emitirEtiqueta(c);
            return;
        }
        c.ui[QStringLiteral("PanelSequenciaAbate")].visible = false;
        c.ui[QStringLiteral("edtSequenciaAbate")].text.clear();
        c.segundaVia = false;
        ++c.ui.revision;
    }
}

// An X opens a capture and Enter closes it: the keys x, s, 1, Enter deliver "S1" to
// ProcessarLeitura. Captured characters are set to 0 so they do not reach the focused field. With
// no capture open, characters other than Enter pass unchanged.
void FormKeyPress(StationContext& c, QChar& ch) {
    // Enter is consumed at screen level; the focus moves on.
    if (ch == QChar(13))
        ch = QChar(0);
    QString& buffer = c.vCodigoBarraUSB;
    const bool x = ch == QLatin1Char('x') || ch == QLatin1Char('X');
    const bool bufferComX = buffer.startsWith(QLatin1Char('X')) || buffer.startsWith(QLatin1Char('x'));
    // Only the first X starts a capture; a later one is part of the code and is appended below.
    if (x && !bufferComX) {
        buffer = QString(ch);
        ch = QChar(0);
    } else if (!buffer.isEmpty() && ch != QChar(13) && ch != QChar(0)) {
        buffer += ch;
        // Reached for Enter, already turned into 0 above, while a capture is open.
        ch = QChar(0);
    } else if (!buffer.isEmpty()) {
        ch = QChar(0);
        const QString codigo = buffer.mid(1).toUpper();
        // The buffer must be emptied on failure as well, or the following keystrokes would be
        // appended to the old code instead of reaching the field.
        try {
            ProcessarLeitura(c, codigo);
        } catch (...) {
            buffer.clear();
            throw;
        }
        buffer.clear();
    }
}

void TimerLimpaMensagemTimer(StationContext& c) {
    c.ui.limparMensagens();
    c.operacaoTela.erroLeituraRFID = false;
    // Switches itself off, so it acts once each time it is started.
    c.ui.timerLimpaMensagem = false;
    c.definirTexto(QStringLiteral("edtIdentificadorRFID"), QString());
    pintarCampo(c.ui, "pnlEdtIdentificadorRFID", "edtIdentificadorRFID", false);
    // Comes last so that the confirm state is worked out with the RFID error flag and text already
    // cleared.
    HabilitarConfirmacao(c);
}

} // namespace pcr1::station
