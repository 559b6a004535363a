#include "station/Registro.h"

#include "integration/Correlacionamento.h"
#include "library/U_VEXOR7.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/os/FaultPoint.h"
#include "station/Classificacao.h"
#include "station/Elegibilidade.h"
#include "station/Paineis.h"
#include "station/SlaughterLabel.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <utility>

namespace pcr1::station {

namespace {

const QString kSequenciaRegistro = QStringLiteral("VEXOR_PEC.SQ_REGISTRO_ABATE");

void calcularSequencia(db::Connection& conn, const RegrasSequencia& regras, const Value& idLoteAbate,
                       bool idRegistro, const std::optional<double>& maiorDoDia,
                       const std::optional<Value>& codigoPaisConhecido, AbateRegistrado& feito,
                       const AbateARegistrar* conferir = nullptr);

// A stop of the precondition list: the step named becomes current and its key panel is lit.
void parar(StationContext& c, int passo) {
    c.operacaoTela.atalhoAcionado = passo;
    DestacarAtalhos(c);
}

void mensagem(StationContext& c, const char* texto, Rgb cor = cores::branco) {
    c.ui.mensagem(QString::fromUtf8(texto), cor);
}

// Serialises the confirmations that draw from the same slaughter sequence.
//
// The sequence is "highest committed + 1", so two stations must never read it at the same time
// for the same day and company (or lot). The lock lives inside the registration's transaction and
// is taken before the sequence is read, and held until the commit or rollback:
// - SQLite: startTransaction() is BEGIN IMMEDIATE, which takes the database's writer lock at once;
//   the statement below would be a plain read there (the translator drops FOR UPDATE), so it is
//   not sent: a round trip fewer while the lock is held.
// - Oracle / PostgreSQL: the company's row of VEXOR_PEC.PARAMETROS is locked with FOR UPDATE,
//   every company's rows when the day sequence spans all companies. A second station blocks here
//   until the first one commits, then reads the new highest sequence.
// The service call happens inside this lock, so the others wait for it: the busy timeout
// ([Database] BusyTimeoutMs, 60 s by default) stays above the client's worst case (3 attempts of
// 1 s to connect plus 1 s without data, token request included: 12 s) times the stations that may
// queue behind it. Past it the waiting station gives up with the database's error and rolls back:
// SQLite's busy timeout, PostgreSQL's lock_timeout, and on Oracle the WAIT of the statement.
void travarSequencia(db::Connection& conn, const RegrasSequencia& regras) {
    if (conn.dialect() == db::Dialect::SQLite)
        return;
    const bool todasEmpresas = !regras.porEmpresa;
    bool temLimite = false;
    const int limiteMs = conn.param(QStringLiteral("BUSYTIMEOUT")).toInt(&temLimite);
    db::Query q(conn);
    q.addLine(QStringLiteral("SELECT CODIGO_EMPRESA FROM VEXOR_PEC.PARAMETROS"));
    q.addLine(QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA OR :TODAS = 1"));
    if (temLimite && limiteMs > 0)
        q.addLine(QStringLiteral("   FOR UPDATE WAIT %1").arg((limiteMs + 999) / 1000));
    else
        q.addLine(QStringLiteral("   FOR UPDATE"));
    q.bind(QStringLiteral("CODIGO_EMPRESA"), regras.empresa.toDouble());
    q.bind(QStringLiteral("TODAS"), todasEmpresas ? 1 : 0);
    q.open();
}

// The read's checks of the animal as one column (JA_REGISTRADO: the rule that finds it registered,
// or 0) of a statement the registration sends under its lock anyway: asked after the lock was
// taken, it sees every registration committed before, and costs an indexed look-up per rule, no
// round trip.
void colunaJaRegistrado(db::Query& q, const AbateARegistrar& a) {
    const TRegistroAbate& r = a.animal;
    const bool porDocumento = !r.DIA.idDIA.isNull();
    std::vector<JaRegistrado> regras{porDocumento ? JaRegistrado::Documento : JaRegistrado::Brinco};
    // With labels issued here the badge is the sequence, unique under the lock already.
    const bool cracha =
        !a.crachaDaEtiqueta && !r.numeroCracha.isNull() && !r.numeroCracha.toString().isEmpty();
    if (cracha)
        regras.push_back(JaRegistrado::Cracha);
    const bool tag = a.conferirTagRFID && !r.tagRFID.isNull() && !r.tagRFID.toString().isEmpty();
    if (tag)
        regras.push_back(JaRegistrado::TagRFID);
    q.addLine(QStringLiteral("       CASE"));
    for (JaRegistrado regra : regras)
        q.addLine(QStringLiteral("         WHEN EXISTS (SELECT 1 %1) THEN %2")
                      .arg(RegistrosJaFeitos(regra, QStringLiteral("JR")))
                      .arg(int(regra)));
    q.addLine(QStringLiteral("         ELSE 0 END JA_REGISTRADO"));
    q.bind(QStringLiteral("DATA_ABATE"), Value(a.sequencia.dataAbate));
    if (porDocumento) {
        q.bind(QStringLiteral("ID_DIA"), r.DIA.idDIA);
    } else {
        q.bind(QStringLiteral("NUMERO_BRINCO"), Value(r.numeroBrinco.toString()));
    }
    if (!porDocumento || tag)
        q.bind(QStringLiteral("ID_LOTE_ABATE"), r.idLoteAbate.toDouble());
    if (cracha)
        q.bind(QStringLiteral("CRACHA"), Value(r.numeroCracha.toString()));
    if (tag)
        q.bind(QStringLiteral("TAG_RFID"), Value(r.tagRFID.toString()));
}

void conferirJaRegistrado(const db::Query& q) {
    const qint64 regra = q.field(QStringLiteral("JA_REGISTRADO")).toInt64();
    if (regra != 0)
        throw AnimalJaRegistrado(JaRegistrado(regra));
}

// What the read shows for a tag already in the lot.
void tagRFIDJaLida(StationContext& c) {
    auto& ui = c.ui;
    ui.mensagem(QStringLiteral("O Identificador RFID já foi lido neste lote!"));
    c.operacaoTela.erroLeituraRFID = true;
    for (const char* n : {"pnlEdtIdentificadorRFID", "edtIdentificadorRFID"}) {
        ui[QString::fromLatin1(n)].color = cores::vermelho;
        ui[QString::fromLatin1(n)].fontColor = cores::branco;
    }
    c.RegistroAbate.tagRFID = Value();
    ui.timerLimpaMensagem = true;
    HabilitarConfirmacao(c);
}

// The CRACHA column: with labels issued here the slaughter sequence, at least four digits.
Value inteiro(const Value& v) {
    return v.isNull() ? Value() : Value::ofInteger(v.toInt64(), Value::Type::Int32);
}
Value real(const Value& v) {
    return v.isNull() ? Value() : Value(v.toDouble());
}
Value texto(const Value& v) {
    return v.isNull() ? Value() : Value(v.toString());
}

void inserirRegistro(db::Connection& conn, const AbateARegistrar& abate, const TRegistroAbate& r,
                     const Value& cracha) {
    db::Query q(conn);
    q.addLine(QStringLiteral("INSERT INTO VEXOR_PEC.REGISTRO_ABATE"));
    q.addLine(
        QStringLiteral("    (ID_REGISTRO_ABATE, DATA_ABATE, CODIGO_EMPRESA, CRACHA, NUMERO_BRINCO, ID_DIA,"));
    q.addLine(QStringLiteral("     ID_LOTE_ABATE, SEQUENCIA_ABATE, SEXO, ID_IDADE, IDADE_MESES, ID_RACA,"));
    q.addLine(QStringLiteral("     RESULTADO_CLASSIFICACAO, MANUAL, ID_LINHA_ABATE, ID_ESPECIE,"));
    q.addLine(QStringLiteral("     ID_RECEBIMENTO_GADO, TAG_RFID, ID_TIPIFICACAO, ID_QUALIDADE)"));
    q.addLine(QStringLiteral("  VALUES"));
    q.addLine(QStringLiteral(
        "    (:ID_REGISTRO_ABATE, :DATA_ABATE, :CODIGO_EMPRESA, :CRACHA, :NUMERO_BRINCO, :ID_DIA,"));
    q.addLine(
        QStringLiteral("     :ID_LOTE_ABATE, :SEQUENCIA_ABATE, :SEXO, :ID_IDADE, :IDADE_MESES, :ID_RACA,"));
    q.addLine(QStringLiteral("     :RESULTADO_CLASSIFICACAO, :MANUAL, :ID_LINHA_ABATE, :ID_ESPECIE,"));
    q.addLine(QStringLiteral("     :ID_RECEBIMENTO_GADO, :TAG_RFID, :ID_TIPIFICACAO, :ID_QUALIDADE)"));
    q.bind(QStringLiteral("ID_REGISTRO_ABATE"), real(r.idRegistroAbate));
    q.bind(QStringLiteral("DATA_ABATE"), Value(abate.sequencia.dataAbate));
    q.bind(QStringLiteral("CODIGO_EMPRESA"), real(abate.sequencia.empresa));
    q.bind(QStringLiteral("CRACHA"), texto(cracha));
    q.bind(QStringLiteral("NUMERO_BRINCO"), texto(r.numeroBrinco));
    q.bind(QStringLiteral("ID_DIA"), inteiro(r.DIA.idDIA));
    q.bind(QStringLiteral("ID_LOTE_ABATE"), real(r.idLoteAbate));
    q.bind(QStringLiteral("SEQUENCIA_ABATE"), real(r.sequenciaAbate));
    q.bind(QStringLiteral("SEXO"), texto(r.sexo.value));
    q.bind(QStringLiteral("ID_IDADE"), real(r.idade.idFaixa));
    q.bind(QStringLiteral("IDADE_MESES"), inteiro(r.idade.meses));
    q.bind(QStringLiteral("ID_RACA"), inteiro(r.raca.idRaca));
    q.bind(QStringLiteral("RESULTADO_CLASSIFICACAO"), texto(r.resultadoClassificacao));
    q.bind(QStringLiteral("MANUAL"), Value::ofInteger(abate.brincoManual, Value::Type::Int32));
    q.bind(QStringLiteral("ID_LINHA_ABATE"), real(r.idLinhaAbate));
    q.bind(QStringLiteral("ID_ESPECIE"), real(r.especie.idEspecieGado));
    q.bind(QStringLiteral("ID_RECEBIMENTO_GADO"), real(r.id_recebimento_gado));
    q.bind(QStringLiteral("TAG_RFID"), texto(r.tagRFID));
    q.bind(QStringLiteral("ID_TIPIFICACAO"), real(r.Tipificacao.idTipificacao));
    q.bind(QStringLiteral("ID_QUALIDADE"), real(r.Qualidade.idQualidade));
    q.execute();
}

bool servicoConfigurado(db::Connection& conn) {
    db::Query q(conn, QStringLiteral("SELECT ID_INTEGRACAO_API FROM VEXOR_MAT.INTEGRACAO_API WHERE "
                                     "NOME = 'ECOTRACE'"));
    q.open();
    return !q.eof();
}

// After a label error the registration is committed but the animal is still on the screen: a
// further confirmation of the same ear tag must not register it again.
bool jaRegistradoSemEtiqueta(StationContext& c) {
    if (c.registroSemEtiqueta.isNull())
        return false;
    const Value id = c.registroSemEtiqueta;
    const Value brinco =
        db::selectValue(c.conn,
                        QStringLiteral("SELECT NUMERO_BRINCO FROM VEXOR_PEC.REGISTRO_ABATE WHERE "
                                       "ID_REGISTRO_ABATE = :ID"),
                        {{QStringLiteral("ID"), id}});
    if (brinco.isNull() || brinco.toString() != c.RegistroAbate.numeroBrinco.toString()) {
        c.registroSemEtiqueta = Value(); // another animal: the pending one is left behind
        return false;
    }
    return true;
}

// Nothing of a failed registration may remain; a connection that went away has nothing to undo.
void desfazer(db::Connection& conn) {
    try {
        if (conn.inTransaction())
            conn.rollback();
    } catch (...) {
    }
}
void desfazer(StationContext& c) {
    desfazer(c.conn);
}

RegrasSequencia regrasSequencia(const StationContext& c) {
    const auto& p = c.Parametros;
    RegrasSequencia regras;
    regras.dataAbate = c.dataAbate();
    regras.empresa = p.defaultCompany;
    regras.porEmpresa = ehTexto(p.tipo_sequencia_abate, "E");
    regras.doLote =
        !p.buscaSequenciaRastreabilidade.isNull() && p.buscaSequenciaRastreabilidade.toDouble() != 0;
    return regras;
}

// What a registration (or the preview of its sequence) drew and read goes back to the screen,
// as far as it got.
void aplicar(StationContext& c, const AbateRegistrado& feito) {
    auto& r = c.RegistroAbate;
    if (!feito.sequenciaAbate.isNull())
        r.sequenciaAbate = feito.sequenciaAbate;
    if (!feito.idRegistroAbate.isNull())
        r.idRegistroAbate = feito.idRegistroAbate;
    if (feito.codigoPaisEmpresa)
        c.codigoPaisEmpresa = feito.codigoPaisEmpresa;
    if (feito.numeroBrinco)
        r.numeroBrinco = *feito.numeroBrinco;
    if (feito.sequenciaCompleta) {
        c.ui[QStringLiteral("lblDescricaoSeqAbate")].text = r.sequenciaAbate.toString();
        ++c.ui.revision;
    }
    if (!feito.resultadoClassificacao.isNull())
        r.resultadoClassificacao = feito.resultadoClassificacao;
    // The lot's refresh read the day's highest sequence for one drawing, the next.
    if (feito.maiorDoDiaTomada)
        c.maiorSequenciaComLote.reset();
    if (feito.servicoConfigurado) {
        c.servicoConsultado = true;
        c.servicoConfigurado = *feito.servicoConfigurado;
    }
}

// What the read shows of an animal found registered, with the confirmation closed until another
// read.
void jaRegistradoPorOutraEstacao(StationContext& c, JaRegistrado regra) {
    auto& op = c.operacaoTela;
    switch (regra) {
    case JaRegistrado::Cracha:
        c.RegistroAbate.numeroCracha = Value();
        op.leuCracha = false;
        // The line keeps the colour it already has.
        c.ui[QStringLiteral("lblMensagem")].text = CrachaJaLido(c.dataAbate());
        ++c.ui.revision;
        parar(c, VK_F4);
        break;
    case JaRegistrado::TagRFID:
        tagRFIDJaLida(c);
        break;
    default:
        op.leuBrinco = false;
        c.ui.mensagem(QStringLiteral("Brinco já foi lido"), cores::vermelho);
        parar(c, VK_F2);
        break;
    }
    HabilitarConfirmacao(c);
}

// The registration is committed but its label is not out: the screen says both, and how to print it.
void etiquetaNaoImpressa(StationContext& c, const QString& motivo) {
    c.ui.mensagem(QStringLiteral("REGISTRADO na sequência ") + c.RegistroAbate.sequenciaAbate.toString() +
                      QStringLiteral(" - ETIQUETA NÃO IMPRESSA!"),
                  cores::vermelho);
    c.ui.mensagemTecnica(QStringLiteral("Mensagem Técnica: ") + motivo +
                             QStringLiteral(" - imprima a etiqueta em \"Ultima Etiqueta\"."),
                         cores::branco, 11);
}

} // namespace

void btnConfirmaClick(StationContext& c) {
    c.concluirAdiados();
    auto& r = c.RegistroAbate;
    auto& op = c.operacaoTela;
    const auto& p = c.Parametros;
    auto& ui = c.ui;

    const auto confirmar = [&] {
        // An ear tag typed stands for one not read; the next animal's clearing looks at it.
        if (r.numeroBrinco.isNull() || r.numeroBrinco.toString().isEmpty())
            r.numeroBrinco = Value(ui[QStringLiteral("edtBrinco")].text);
        c.ultimoBrincoLido = r.numeroBrinco.toString();
        // A tag already in the lot blocks confirming until the message timer clears it.
        if (op.erroLeituraRFID) {
            ui.mensagem(QStringLiteral("O Identificador RFID já foi lido neste lote!"));
            return;
        }
        if (!VerificarTagRFIDLote(c))
            return;
        // Each thing missing or wrong sends the operator to the step that mends it.
        if (!op.selecionouLoteAbate) {
            mensagem(c, "Selecione o LOTE para poder CONFIRMAR!");
            return parar(c, VK_F3);
        }
        if (!op.leuBrinco || r.numeroBrinco.toString().trimmed().size() < 2) {
            mensagem(c, "Informe o BRINCO para poder CONFIRMAR!");
            return parar(c, VK_F2);
        }
        if (ehUm(p.pontoLeituraCracha) && ehTexto(p.metodoIdentificaAnimalAbate, "C")) {
            const QString cracha = r.numeroCracha.isNull() ? QString() : r.numeroCracha.toString();
            if (!op.leuCracha || cracha == QLatin1String("?") || cracha.isEmpty()) {
                mensagem(c, "Informe o CRACHÁ para poder CONFIRMAR!");
                return parar(c, VK_F4);
            }
        }
        if (ehUm(p.pontoLeituraCracha) && r.sexo.value.isNull()) {
            mensagem(c, "Informe o SEXO para poder CONFIRMAR!");
            return parar(c, VK_F5);
        }
        if (ehUm(p.pontoLeituraCracha) && r.idade.idFaixa.isNull()) {
            const QString idade = ui[QStringLiteral("edtIdade")].text;
            if (idade.trimmed().isEmpty())
                mensagem(c, "Informe a IDADE para poder CONFIRMAR!");
            else if (!IdadeCadastrada(c, idade))
                mensagem(c, "IDADE informada não cadastrada!!");
            return parar(c, VK_F6);
        }
        if (ehUm(p.obriga_raca_primeiro_ponto) && r.raca.idRaca.isNull()) {
            mensagem(c, "Informe a RAÇA para poder CONFIRMAR!");
            return parar(c, VK_F7);
        }
        if (ehUm(p.informa_genero_primeiro_ponto)) {
            if (r.especie.idEspecieGado.isNull()) {
                mensagem(c, "Informe o GÊNERO para poder CONFIRMAR!");
                return parar(c, VK_F9);
            }
            const GeneroConferido g =
                ConferirGenero(c, p.defaultCompany.toInt(), r.especie.idEspecieGado.toInt(),
                               r.sexo.value.isNull() ? QString() : r.sexo.value.toString());
            if (!g.classificacaoPesagem) {
                mensagem(c, "Não existe Classificação Pesagem para o Gênero Selecionado!", cores::vermelho);
                return parar(c, VK_F9);
            }
            if (!g.sexoConfere) {
                mensagem(c, "Sexo informado difere do Sexo do Gênero Selecionado!", cores::vermelho);
                return parar(c, VK_F5);
            }
        }
        if (ehUm(p.informar_veiculo_ponto1) && r.id_recebimento_gado.isNull()) {
            mensagem(c, "Informe o CARIMBO para poder CONFIRMAR!", cores::vermelho);
            return parar(c, VK_F10);
        }
        if (jaRegistradoSemEtiqueta(c)) {
            ui.mensagem(
                QStringLiteral("Animal já registrado na sequência ") + r.sequenciaAbate.toString() +
                    QStringLiteral("! Reimprima a etiqueta em \"Ultima Etiqueta\" ou leia o próximo BRINCO."),
                cores::vermelho);
            return parar(c, VK_F12);
        }

        // The day's grid is read again however the confirmation ends, once the screen has
        // answered the operator.
        struct Sequencias {
            StationContext& c;
            ~Sequencias() {
                c.adiar([&c = c] {
                    try {
                        AtualizarSequenciasGeradas(c, true);
                    } catch (...) {
                    }
                });
            }
        } sequencias{c};
        op.leuBrinco = true;
        if (p.modoDesclassificacaoRastreab == Value(2))
            ValidarIdade(c);
        else
            CarregarFaixaIdade(c);

        // One transaction; what it changed reaches the screen even when it fails.
        const AbateARegistrar abate = AbateDaTela(c);
        AbateRegistrado feito;
        bool comitado = false;
        try {
            try {
                RegistrarAbate(c.conn, abate, feito);
            } catch (...) {
                aplicar(c, feito);
                if (feito.correlacionamentoFalhou) {
                    mensagem(c, "Falha na Integração Ecotrace - Correlacionamento", cores::vermelho);
                    parar(c, VK_F12);
                }
                throw;
            }
            aplicar(c, feito);
            comitado = true;
            if (ehTexto(p.metodoIdentificaAnimalAbate, "E")) {
                // Until the label is out the animal stays here, and registered.
                c.registroSemEtiqueta = r.idRegistroAbate;
                c.avisoDaEtiqueta.clear();
                emitirEtiqueta(c);
            }
            c.registroSemEtiqueta = Value();
            // The registration stands; the office has to take the refusal up with the service.
            const QString recusa = feito.recusaDoServico;
            const auto respondido = [&c, recusa] {
                mensagem(c, "CONFIRMADO!");
                if (!recusa.isEmpty())
                    c.ui.mensagemTecnica(QStringLiteral("Serviço recusou: ") + recusa, cores::vermelho, 11);
            };
            // The next animal's preparation clears the messages: they are shown again after it,
            // and the states it passes through are no change for the observers (the operator
            // keeps seeing the answer).
            respondido();
            c.adiar([&c, respondido] {
                struct Calado {
                    StationContext& c;
                    std::function<void()> observador = std::exchange(c.aoMudar, nullptr);
                    ~Calado() { c.aoMudar = std::move(observador); }
                };
                {
                    Calado calado{c};
                    c.proximoAnimal();
                    respondido();
                }
            });
        } catch (const AnimalJaRegistrado& e) {
            // Another station registered the animal since it was read: nothing was written or
            // sent, and the screen says what the read says of an animal already registered.
            desfazer(c);
            jaRegistradoPorOutraEstacao(c, e.regra);
        } catch (const SilentAbort&) {
            if (!comitado)
                desfazer(c);
            else
                etiquetaNaoImpressa(c, c.avisoDaEtiqueta.isEmpty() ? QStringLiteral("etiqueta não impressa")
                                                                   : c.avisoDaEtiqueta);
        } catch (const std::exception& e) {
            if (!comitado) {
                desfazer(c);
                ui.mensagemTecnica(QStringLiteral("Mensagem Técnica: ") + errorMessage(e), cores::branco, 11);
            } else {
                etiquetaNaoImpressa(c, errorMessage(e));
            }
        }
    };
    confirmar();
    // A keyboard reader types into the ear-tag field: it gets the focus back however this ended.
    if (ehTexto(p.tipo_leitor, "L")) {
        op.atalhoAcionado = VK_F2;
        c.executarPasso();
    }
    if (c.aoMudar)
        c.aoMudar();
}

void CalcularSequenciaAbate(StationContext& c) {
    AbateRegistrado feito;
    try {
        calcularSequencia(c.conn, regrasSequencia(c), c.RegistroAbate.idLoteAbate, false,
                          c.maiorSequenciaComLote, c.codigoPaisEmpresa, feito);
    } catch (...) {
        aplicar(c, feito);
        throw;
    }
    aplicar(c, feito);
}

AbateARegistrar AbateDaTela(const StationContext& c) {
    AbateARegistrar a;
    a.animal = c.RegistroAbate;
    a.siglas = c.SiglaRastreabilidade;
    for (const auto& item : c.ui.desclassificacoes)
        if (item.checked)
            a.motivosManuais.push_back(item.text);
    a.sequencia = regrasSequencia(c);
    a.crachaDaEtiqueta = crachaDaEtiqueta(c.Parametros);
    a.brincoManual = c.operacaoTela.brincoManual;
    a.conferirTagRFID = c.parametroPeriferico.AtivaLeitor2 == 1;
    a.codigoPaisEmpresa = c.codigoPaisEmpresa;
    if (c.servicoConsultado)
        a.servicoConfigurado = c.servicoConfigurado;
    return a;
}

void RegistrarAbate(db::Connection& conn, const AbateARegistrar& abate, AbateRegistrado& feito) {
    if (conn.inTransaction())
        conn.rollback();
    conn.startTransaction();
    try {
        travarSequencia(conn, abate.sequencia);
        calcularSequencia(conn, abate.sequencia, abate.animal.idLoteAbate, true, std::nullopt,
                          abate.codigoPaisEmpresa, feito, &abate);
        // The animal as written: its id, sequence and the ear tag the sequence may have replaced.
        TRegistroAbate r = abate.animal;
        r.idRegistroAbate = feito.idRegistroAbate;
        r.sequenciaAbate = feito.sequenciaAbate;
        if (feito.numeroBrinco)
            r.numeroBrinco = *feito.numeroBrinco;
        r.resultadoClassificacao = feito.resultadoClassificacao = ResultadoClassificacao(r, abate.siglas);
        inserirRegistro(conn, abate, r, crachaDoRegistro(abate.crachaDaEtiqueta, r));
        os::faultPoint("after-insert");
        GravarHistoricoAnomalias(conn, r, abate.siglas, abate.motivosManuais);
        os::faultPoint("after-history");
        if (!abate.servicoConfigurado)
            feito.servicoConfigurado = servicoConfigurado(conn);
        if (abate.servicoConfigurado ? *abate.servicoConfigurado : *feito.servicoConfigurado) {
            try {
                feito.recusaDoServico = integration::EnviarCorrelacionamento(
                    conn, abate.sequencia.empresa.toInt(), r.idLoteAbate, r.idRegistroAbate);
            } catch (...) {
                feito.correlacionamentoFalhou = true;
                throw;
            }
        }
        os::faultPoint("before-commit");
        conn.commit();
    } catch (...) {
        desfazer(conn);
        throw;
    }
}

namespace {

// The slaughter sequence the animal takes (the preview, outside a registration), and with
// idRegistro the registration's id drawn in the same statement: a round trip fewer inside the
// lock. The maximum is read after the lock was taken, so it sees every registration committed
// before; so does the check of the animal `conferir` asks for, in the same statement.
void calcularSequencia(db::Connection& conn, const RegrasSequencia& regras, const Value& idLoteAbate,
                       bool idRegistro, const std::optional<double>& maiorDoDia,
                       const std::optional<Value>& codigoPaisConhecido, AbateRegistrado& feito,
                       const AbateARegistrar* conferir) {
    feito.maiorDoDiaTomada = true;
    const bool porEmpresa = regras.porEmpresa;
    if (regras.doLote && porEmpresa) {
        db::Query q(conn);
        q.addLine(QStringLiteral("SELECT B.SEQ_LIDA_LOTE, B.MINIMA_SEQ") +
                  (conferir ? QStringLiteral(",") : QString()));
        if (conferir)
            colunaJaRegistrado(q, *conferir);
        q.addLine(QStringLiteral("  FROM (SELECT L.ID_LOTE_ABATE,"));
        q.addLine(
            QStringLiteral("               SUM(L.QUANTIDADE) OVER (ORDER BY L.SEQUENCIA, L.ID_LOTE_ABATE"));
        q.addLine(QStringLiteral(
            "                   ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) - L.QUANTIDADE + 1"
            " MINIMA_SEQ,"));
        q.addLine(QStringLiteral(
            "               NVL((SELECT MAX(R.SEQUENCIA_ABATE) FROM VEXOR_PEC.REGISTRO_ABATE R"));
        q.addLine(QStringLiteral(
            "                     WHERE R.ID_LOTE_ABATE = L.ID_LOTE_ABATE), 0) SEQ_LIDA_LOTE"));
        q.addLine(QStringLiteral(
            "          FROM (SELECT LA.ID_LOTE_ABATE, LA.SEQUENCIA, SUM(LAC.QUANTIDADE) QUANTIDADE"));
        q.addLine(QStringLiteral("                  FROM VEXOR_PEC.ORDEM_COMPRA_GADO OC"));
        q.addLine(QStringLiteral("                  JOIN VEXOR_PEC.RECEBIMENTO_GADO RG"));
        q.addLine(QStringLiteral("                    ON RG.ID_ORDEM_COMPRA_GADO = OC.ID_ORDEM_COMPRA_GADO"));
        q.addLine(QStringLiteral("                  JOIN VEXOR_PEC.ITEM_RECEBIMENTO_GADO IRG"));
        q.addLine(QStringLiteral("                    ON IRG.ID_RECEBIMENTO_GADO = RG.ID_RECEBIMENTO_GADO"));
        q.addLine(QStringLiteral("                  JOIN VEXOR_PEC.LOTE_ABATE_CURRAL LAC"));
        q.addLine(QStringLiteral(
            "                    ON LAC.ID_ITEM_RECEBIMENTO_GADO = IRG.ID_ITEM_RECEBIMENTO_GADO"));
        q.addLine(QStringLiteral(
            "                  JOIN VEXOR_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = LAC.ID_LOTE_ABATE"));
        q.addLine(QStringLiteral("                 WHERE OC.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        q.addLine(QStringLiteral("                   AND OC.DATA_ABATE = :DATA"));
        q.addLine(QStringLiteral("                 GROUP BY LA.ID_LOTE_ABATE, LA.SEQUENCIA) L) B"));
        q.addLine(QStringLiteral(" WHERE B.ID_LOTE_ABATE = :ID_LOTE_ABATE"));
        q.bind(QStringLiteral("CODIGO_EMPRESA"), regras.empresa.toDouble());
        q.bind(QStringLiteral("DATA"), Value(regras.dataAbate));
        q.bind(QStringLiteral("ID_LOTE_ABATE"), idLoteAbate.toDouble());
        q.open();
        if (conferir && q.eof()) {
            // A lot outside the day's purchase orders gives no row to ask in.
            db::Query j(conn, QStringLiteral("SELECT"));
            colunaJaRegistrado(j, *conferir);
            j.addLine(QStringLiteral("  FROM DUAL"));
            j.open();
            conferirJaRegistrado(j);
        } else if (conferir) {
            conferirJaRegistrado(q);
        }
        const double lida = q.eof() ? 0 : q.field(QStringLiteral("SEQ_LIDA_LOTE")).toDouble();
        const double minima = q.eof() ? 0 : q.field(QStringLiteral("MINIMA_SEQ")).toDouble();
        feito.sequenciaAbate = lida != 0 ? lida + 1 : minima;
        if (idRegistro)
            feito.idRegistroAbate = Value(NextSequenceValue(conn, kSequenciaRegistro));
    } else if (!idRegistro && maiorDoDia) {
        feito.sequenciaAbate = *maiorDoDia + 1;
    } else {
        const QString doDia = RegistrosDaSequenciaDoDia(porEmpresa, regras.doLote);
        db::Query q(conn);
        if (idRegistro) {
            q.addLine(QStringLiteral("SELECT %1.NEXTVAL ID_REGISTRO_ABATE,").arg(kSequenciaRegistro));
            q.addLine(QStringLiteral("       (SELECT NVL(MAX(SEQUENCIA_ABATE), 0)"));
            q.addLine(QStringLiteral("       ") + doDia + QStringLiteral(") SEQUENCIAL_ABATE") +
                      (conferir ? QStringLiteral(",") : QString()));
            if (conferir)
                colunaJaRegistrado(q, *conferir);
            q.addLine(QStringLiteral("  FROM DUAL"));
        } else {
            q.addLine(QStringLiteral("SELECT NVL(MAX(SEQUENCIA_ABATE), 0) SEQUENCIAL_ABATE"));
            q.addLine(doDia);
        }
        if (porEmpresa)
            q.bind(QStringLiteral("CODIGO_EMPRESA"), regras.empresa.toDouble());
        q.bind(QStringLiteral("DATA"), Value(regras.dataAbate));
        q.open();
        if (conferir)
            conferirJaRegistrado(q);
        if (idRegistro)
            feito.idRegistroAbate = Value(q.field(QStringLiteral("ID_REGISTRO_ABATE")).toDouble());
        feito.sequenciaAbate = q.field(QStringLiteral("SEQUENCIAL_ABATE")).toDouble() + 1;
    }
    if (!codigoPaisConhecido)
        feito.codigoPaisEmpresa = ReadGlobalConfig(conn, QStringLiteral("codigo_pais_empresa"));
    if (codigoPaisConhecido.value_or(feito.codigoPaisEmpresa.value_or(Value())) == Value(5860))
        feito.numeroBrinco = Value(QString::number(qint64(feito.sequenciaAbate.toDouble())));
    feito.sequenciaCompleta = true;
}

} // namespace

QString RegistrosJaFeitos(JaRegistrado regra, const QString& alias) {
    QString onde;
    switch (regra) {
    case JaRegistrado::Documento:
        onde = QStringLiteral("%1.ID_DIA = :ID_DIA AND %1.DATA_ABATE = :DATA_ABATE");
        break;
    case JaRegistrado::Brinco:
        onde = QStringLiteral(
            "%1.NUMERO_BRINCO = :NUMERO_BRINCO AND %1.DATA_ABATE = :DATA_ABATE AND %1.ID_LOTE_ABATE = "
            ":ID_LOTE_ABATE AND NOT EXISTS (SELECT 1 FROM VEXOR_PEC.LOTE_ABATE L JOIN "
            "VEXOR_PEC.V_SIGLA_IDENT_RASTREABILIDADE V ON V.ID_DESTINO_PROCEDENCIA = L.ID_DESTINO_ABATE "
            "WHERE L.ID_LOTE_ABATE = %1.ID_LOTE_ABATE AND V.IDENTIFICACAO_SIGLA = %1.NUMERO_BRINCO)");
        break;
    case JaRegistrado::Cracha:
        onde = QStringLiteral("%1.CRACHA = :CRACHA AND %1.DATA_ABATE = :DATA_ABATE");
        break;
    case JaRegistrado::TagRFID:
    case JaRegistrado::Nao:
        onde = QStringLiteral("%1.ID_LOTE_ABATE = :ID_LOTE_ABATE AND %1.TAG_RFID = :TAG_RFID");
        break;
    }
    return QStringLiteral("FROM VEXOR_PEC.REGISTRO_ABATE %1 WHERE ").arg(alias) + onde.arg(alias);
}

QString CrachaJaLido(const QDate& dataAbate) {
    return QStringLiteral("Crachá já lido nesta data de abate (") +
           dataAbate.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(") !");
}

bool VerificarTagRFIDLote(StationContext& c) {
    auto& ui = c.ui;
    c.operacaoTela.erroLeituraRFID = false;
    for (const char* n : {"pnlEdtIdentificadorRFID", "edtIdentificadorRFID"}) {
        ui[QString::fromLatin1(n)].color = cores::faceBotao;
        ui[QString::fromLatin1(n)].fontColor = cores::azul;
    }
    // No tag read: in Oracle an empty text is null and equals nothing, so no registration has it.
    if (c.parametroPeriferico.AtivaLeitor2 != 1 || c.RegistroAbate.tagRFID.toString().isEmpty())
        return true;
    db::Query q(c.conn);
    q.addLine(QStringLiteral("SELECT R.ID_REGISTRO_ABATE"));
    q.addLine(RegistrosJaFeitos(JaRegistrado::TagRFID));
    q.bind(QStringLiteral("ID_LOTE_ABATE"), c.RegistroAbate.idLoteAbate.toDouble());
    q.bind(QStringLiteral("TAG_RFID"), c.RegistroAbate.tagRFID.toString());
    q.open();
    if (q.eof())
        return true;
    tagRFIDJaLida(c);
    return false;
}

GeneroConferido ConferirGenero(StationContext& c, int empresa, int especie, const QString& sexo) {
    // The species list read both with each species; a species it does not hold is asked for.
    const LookupState& lista = c.ui.lookups[QStringLiteral("DBLkGenero")];
    const int id = lista.columnIndex(QStringLiteral("ID_ESPECIE_GADO"));
    const int classificacoes = lista.columnIndex(QStringLiteral("CLASSIFICACOES"));
    const int sexoDaEspecie = lista.columnIndex(QStringLiteral("SEXO"));
    if (empresa == c.Parametros.defaultCompany.toInt() && id >= 0 && classificacoes >= 0 &&
        sexoDaEspecie >= 0)
        for (const db::Row& linha : lista.rows)
            if (!linha[size_t(id)].isNull() && linha[size_t(id)].toInt64() == especie)
                return {linha[size_t(classificacoes)].toInt64() > 0,
                        linha[size_t(sexoDaEspecie)].toString() == sexo};
    // Both rules in one round trip.
    db::Query q(c.conn);
    q.addLine(QStringLiteral("SELECT (SELECT COUNT(*) FROM VEXOR_PEC.CLASSIFICACAO_PESAGEM CP"));
    q.addLine(QStringLiteral("         WHERE CP.CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    q.addLine(QStringLiteral("           AND CP.ID_ESPECIE_GADO = :ID_ESPECIE_GADO) CLASSIFICACOES,"));
    q.addLine(QStringLiteral("       (SELECT COUNT(*) FROM VEXOR_PEC.ESPECIE_GADO E"));
    q.addLine(QStringLiteral("         WHERE E.ID_ESPECIE_GADO = :ID_ESPECIE_GADO) ESPECIES,"));
    q.addLine(QStringLiteral("       (SELECT E.SEXO FROM VEXOR_PEC.ESPECIE_GADO E"));
    q.addLine(QStringLiteral("         WHERE E.ID_ESPECIE_GADO = :ID_ESPECIE_GADO) SEXO"));
    q.addLine(QStringLiteral("  FROM DUAL"));
    q.bind(QStringLiteral("CODIGO_EMPRESA"), empresa);
    q.bind(QStringLiteral("ID_ESPECIE_GADO"), especie);
    q.open();
    // A species not in the register imposes no sex.
    const bool cadastrada = q.field(QStringLiteral("ESPECIES")).toInt64() > 0;
    return {q.field(QStringLiteral("CLASSIFICACOES")).toInt64() > 0,
            !cadastrada || q.field(QStringLiteral("SEXO")).toString() == sexo};
}

// The newest registrations are what the panel shows; reading the whole day after every animal
// would cost more as the day goes on.
constexpr int kLinhasSequenciasGeradas = 100;

void AtualizarSequenciasGeradas(StationContext& c, bool somenteNovas) {
    auto& ui = c.ui;
    if (!ui[QStringLiteral("pnlSequenciaGerada")].visible)
        return;
    auto& g = ui.sequenciasGeradas;
    auto& listadas = c.sequenciasListadas;
    const double empresa = c.Parametros.defaultCompany.toDouble();
    if (!somenteNovas || listadas.data != c.dataAbate() || listadas.empresa != empresa) {
        g.rows.clear();
        listadas = {c.dataAbate(), empresa, 0};
    }
    db::Query q(c.conn);
    q.addLine(QStringLiteral("SELECT R.SEQUENCIA_ABATE, LA.SEQUENCIA NUMERO_LOTE, R.NUMERO_BRINCO,"));
    q.addLine(QStringLiteral("       DA.SIGLA, R.ID_REGISTRO_ABATE, R.ID_LOTE_ABATE, R.IDADE_MESES,"));
    q.addLine(QStringLiteral("       I.DESCRICAO IDADE_DESCRICAO, R.SEXO"));
    q.addLine(QStringLiteral("  FROM VEXOR_PEC.REGISTRO_ABATE R"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.IDADE I ON I.ID_IDADE = R.ID_IDADE"));
    q.addLine(QStringLiteral("  JOIN VEXOR_PEC.LOTE_ABATE LA ON LA.ID_LOTE_ABATE = R.ID_LOTE_ABATE"));
    q.addLine(QStringLiteral("  LEFT JOIN VEXOR_PEC.DESTINO_ABATE DA"));
    q.addLine(QStringLiteral("    ON DA.ID_DESTINO_ABATE = NVL(R.PROCEDENCIA_CALHA, LA.ID_DESTINO_ABATE)"));
    q.addLine(QStringLiteral(" WHERE R.DATA_ABATE = :data_abate AND R.CODIGO_EMPRESA = :codigo_empresa"));
    q.addLine(QStringLiteral("   AND R.ID_REGISTRO_ABATE > :ultimo_registro"));
    q.addLine(QStringLiteral(" ORDER BY R.ID_REGISTRO_ABATE DESC"));
    q.addLine(QStringLiteral(" FETCH FIRST %1 ROWS ONLY").arg(kLinhasSequenciasGeradas));
    q.bind(QStringLiteral("data_abate"), Value(c.dataAbate()));
    q.bind(QStringLiteral("codigo_empresa"), empresa);
    q.bind(QStringLiteral("ultimo_registro"), listadas.ultimoRegistro);
    q.open();
    std::vector<QStringList> novas;
    for (; !q.eof(); q.next()) {
        QStringList linha;
        for (const QString& f : g.fields)
            linha << q.field(f).toString();
        novas.push_back(linha);
        listadas.ultimoRegistro =
            std::max(listadas.ultimoRegistro, q.field(QStringLiteral("ID_REGISTRO_ABATE")).toDouble());
    }
    g.rows.insert(g.rows.begin(), novas.begin(), novas.end());
    if (g.rows.size() > size_t(kLinhasSequenciasGeradas))
        g.rows.resize(size_t(kLinhasSequenciasGeradas));
    ++ui.revision;
}

} // namespace pcr1::station
