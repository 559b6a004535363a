/*
 * Turns the figures of one PainelDia into four bar charts: animals per hour, classification
 * results, service correlations per hour, and lots. The builders share one path: make a styled
 * chart, fill the bar sets and category labels in step, add the series to the chart, then hang the
 * axes on it. That order matters, because an axis can be attached only to a series the chart
 * already holds. The two hourly charts cut the day down to the span that has data, and return a
 * chart without series when there is none.
 */
#include "painel/ui/GraficosPainel.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QStackedBarSeries>
#include <QValueAxis>

namespace pcr1::painel {

namespace {

// The chart has no parent, so it leaks unless the caller deletes it or hands it to a view.
// Animations are off so that a chart drawn right after being built already shows its bars at full
// length.
QChart* novo(const QString& titulo) {
    auto* c = new QChart;
    c->setTitle(titulo);
    QFont f = c->titleFont();
    f.setPointSize(14);
    f.setBold(true);
    c->setTitleFont(f);
    c->setAnimationOptions(QChart::NoAnimation);
    c->legend()->setAlignment(Qt::AlignBottom);
    QFont fl = c->legend()->font();
    fl.setPointSize(11);
    c->legend()->setFont(fl);
    c->setBackgroundBrush(Qt::white);
    return c;
}

// Call after c->addSeries(s). The categories must have as many entries, in the same order, as each
// bar set has values, since bars and labels are matched by position alone.
void eixos(QChart* c, QAbstractSeries* s, const QStringList& categorias, bool horizontal) {
    auto* cat = new QBarCategoryAxis;
    cat->append(categorias);
    auto* val = new QValueAxis;
    val->setLabelFormat(QStringLiteral("%d"));
    val->setMin(0);
    QFont f = cat->labelsFont();
    f.setPointSize(11);
    cat->setLabelsFont(f);
    val->setLabelsFont(f);
    c->addAxis(cat, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    c->addAxis(val, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    s->attachAxis(cat);
    s->attachAxis(val);
    // Needs the range that attaching the series has given the axis; rounding it may move the lower
    // end, so the minimum is set back to 0 afterwards and bar lengths stay proportional to the
    // counts.
    val->applyNiceNumbers();
    val->setMin(0);
}

// The set has no owner until it is appended to a series, which then deletes it along with itself.
QBarSet* conjunto(const QString& nome, const QColor& cor) {
    auto* b = new QBarSet(nome);
    b->setColor(cor);
    b->setBorderColor(Qt::black);
    b->setLabelColor(Qt::black);
    return b;
}

} // namespace

// Colours repeat after eight series: 8 gives the same colour as 0. The index must not be negative,
// as the remainder would be negative too.
QColor corSerie(int i) {
    static const QColor cores[] = {QColor(0x00, 0x72, 0xB2), QColor(0xE6, 0x9F, 0x00),
                                   QColor(0x00, 0x9E, 0x73), QColor(0xCC, 0x79, 0xA7),
                                   QColor(0x56, 0xB4, 0xE9), QColor(0xD5, 0x5E, 0x00),
                                   QColor(0xF0, 0xE4, 0x42), QColor(0x55, 0x55, 0x55)};
    return cores[i % 8];
}

QChart* graficoRitmo(const PainelDia& p) {
    QChart* c =
        novo(p.ritmoPeloServico
                 ? QStringLiteral("Animais registrados por hora, pela aceitação do serviço (sem estações)")
                 : QStringLiteral("Animais registrados por hora, por estação"));
    // Both start outside the day, so the first hour found replaces them, and ultima still at -1
    // means that no station has a count. Records at 6 and 9 give the span 6 to 9, with the empty
    // hours 7 and 8 kept in between.
    int primeira = 24, ultima = -1;
    for (const EstacaoPainel& e : p.estacoes)
        for (int h = 0; h < 24; ++h)
            if (e.porHora[size_t(h)]) {
                primeira = std::min(primeira, h);
                ultima = std::max(ultima, h);
            }
    if (ultima < 0) {
        // This chart carries neither series nor "horas"; code that reads the property gets an
        // empty list.
        c->setTitle(c->title() + QStringLiteral(" — nenhum registro com hora"));
        return c;
    }
    QStringList categorias;
    QVariantList horas;
    for (int h = primeira; h <= ultima; ++h) {
        categorias << QStringLiteral("%1h").arg(h, 2, 10, QLatin1Char('0'));
        horas << h;
    }
    auto* serie = new QStackedBarSeries;
    int i = 0;
    for (const EstacaoPainel& e : p.estacoes) {
        QBarSet* b = conjunto(e.nome, corSerie(i++));
        b->setProperty("estacao", e.nome);
        // Same span as the labels above, so value k of each set belongs to category k; zeros are
        // appended too, or later hours would slide to the left.
        for (int h = primeira; h <= ultima; ++h)
            *b << double(e.porHora[size_t(h)]);
        serie->append(b);
    }
    c->addSeries(serie);
    c->setProperty("horas", horas);
    eixos(c, serie, categorias, false);
    return c;
}

QChart* graficoResultados(const PainelDia& p) {
    QChart* c = novo(QStringLiteral("Resultados da classificação"));
    auto* serie = new QHorizontalBarSeries;
    QBarSet* b = conjunto(QStringLiteral("Animais"), corSerie(0));
    QStringList categorias;
    for (const auto& [codigo, n] : p.resultados) {
        // Share of all registered animals, with 0 instead of a division by zero: 25 out of 200
        // gives 12.5.
        const double parte = p.registrados ? 100.0 * double(n) / double(p.registrados) : 0.0;
        categorias << QStringLiteral("%1 (%2%)")
                          .arg(codigo.isEmpty() ? QStringLiteral("sem") : codigo, decimalBr(parte, 1));
        *b << double(n);
    }
    serie->append(b);
    serie->setLabelsVisible(true);
    c->addSeries(serie);
    c->legend()->setVisible(false);
    eixos(c, serie, categorias, true);
    return c;
}

QChart* graficoServico(const PainelDia& p) {
    QChart* c = novo(QStringLiteral("Correlações com o EcoTrace por hora"));
    int primeira = 24, ultima = -1;
    // The span follows what was sent, so an hour with sends but no accepted answer still gets its
    // place on the axis.
    for (int h = 0; h < 24; ++h)
        if (p.servico[size_t(h)].enviadas) {
            primeira = std::min(primeira, h);
            ultima = std::max(ultima, h);
        }
    if (ultima < 0) {
        c->setTitle(c->title() + QStringLiteral(" — nada enviado"));
        return c;
    }
    auto* serie = new QStackedBarSeries;
    // JanelaPainel compares this label to tell accepted bars from failures when one is clicked;
    // change both together.
    QBarSet* aceitas = conjunto(QStringLiteral("Aceitas"), kCorAceita);
    QBarSet* falhas = conjunto(QStringLiteral("Recusadas ou falhas"), kCorFalha);
    falhas->setBrush(
        QBrush(kCorFalha, Qt::Dense2Pattern)); // apart from "Aceitas" by pattern as well as colour
    QStringList categorias;
    QVariantList horas;
    for (int h = primeira; h <= ultima; ++h) {
        categorias << QStringLiteral("%1h").arg(h, 2, 10, QLatin1Char('0'));
        horas << h;
        *aceitas << double(p.servico[size_t(h)].aceitas);
        *falhas << double(p.servico[size_t(h)].falhas);
    }
    serie->append(aceitas);
    serie->append(falhas);
    c->addSeries(serie);
    c->setProperty("horas", horas);
    eixos(c, serie, categorias, false);
    return c;
}

// The two parts stack up to the planned size: 50 planned and 30 registered give 30 + 20. With 53
// registered the missing part is held at 0, and the bar runs to 53.
QChart* graficoLotes(const PainelDia& p) {
    QChart* c = novo(QStringLiteral("Lotes: programados e registrados"));
    auto* serie = new QHorizontalStackedBarSeries;
    QBarSet* registrados = conjunto(QStringLiteral("Registrados"), kCorAceita);
    QBarSet* faltam = conjunto(QStringLiteral("Faltam"), QColor(0xE6, 0x9F, 0x00));
    faltam->setBrush(QBrush(QColor(0xE6, 0x9F, 0x00), Qt::BDiagPattern));
    QStringList categorias;
    // Bottom to top on the axis: the first lot of the schedule reads at the top.
    for (auto it = p.lotes.rbegin(); it != p.lotes.rend(); ++it) {
        categorias
            << QStringLiteral("%1 · lote %2 · %3").arg(it->sequencia).arg(it->numeroLote).arg(it->destino);
        *registrados << double(it->registrados);
        *faltam << double(std::max(0LL, it->programados - it->registrados));
    }
    serie->append(registrados);
    serie->append(faltam);
    c->addSeries(serie);
    eixos(c, serie, categorias, true);
    return c;
}

} // namespace pcr1::painel
