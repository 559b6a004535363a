/*
 * Turns one day's panel into a paged A4 report. gravarPdf runs conteudo twice over the same data:
 * first with a Paginas that has no painter and only advances its position and page count, then
 * with one that draws and knows the total for the footer. Both passes measure text against the
 * same PDF device, so they break pages at the same places. Blocks go from top to bottom at m_y: a
 * block makes sure of its space, which may start a page, draws if there is a painter, and moves
 * m_y by the same amount in either pass.
 */
#include "painel/ui/RelatorioPdf.h"

#include "painel/TabelasPainel.h"
#include "painel/ui/GraficosPainel.h"
#include "platform/Error.h"

#include <QChart>
#include <QFile>
#include <QGraphicsScene>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <memory>

namespace pcr1::painel {

namespace {

// Lays the report out page by page. Run once without a painter to count the pages, then again to
// draw them with "Página n de N".
class Paginas {
public:
    Paginas(QPainter* painter, QPaintDevice* dispositivo, const QRectF& area, const PainelDia& p, int total)
        : m_p(painter), m_dispositivo(dispositivo), m_area(area), m_painel(p), m_total(total) {
        // The device already has its first page, so this one only gets its number and header; no
        // page break is sent.
        novaPagina(true);
    }
    // The number of the current page, which is the report's total only once conteudo has run to
    // its end.
    int paginas() const { return m_pagina; }

    void titulo(const QString& texto) {
        espaco(60);
        texto_(texto, 13, true, 40);
    }
    void paragrafo(const QString& texto) {
        QFont f = fonte(9, false);
        const QRectF r = QFontMetricsF(f, m_dispositivo)
                             .boundingRect(QRectF(0, 0, m_area.width(), 10000), Qt::TextWordWrap, texto);
        espaco(r.height() + 10);
        if (m_p) {
            m_p->setFont(f);
            m_p->drawText(QRectF(m_area.left(), m_y, m_area.width(), r.height() + 4), Qt::TextWordWrap,
                          texto);
        }
        m_y += r.height() + 10;
    }
    // Takes ownership of the chart in both passes: the counting pass also receives a freshly built
    // one and frees it undrawn.
    void grafico(QChart* chart, double altura) {
        std::unique_ptr<QChart> dono(chart);
        espaco(altura);
        if (m_p) {
            QGraphicsScene cena;
            cena.addItem(dono.get());
            // The chart is laid out 1000 units wide with the target's proportions, so scaling
            // neither distorts it nor leaves bands: at a width of 1100 and a height of 550 it
            // becomes 1000 by 500.
            dono->resize(QSizeF(1000, 1000 * altura / m_area.width()));
            cena.setSceneRect(QRectF(QPointF(0, 0), dono->size()));
            cena.render(m_p, QRectF(m_area.left(), m_y, m_area.width(), altura), cena.sceneRect());
            // A scene deletes the items it still holds, so without this the chart would be freed
            // with the scene and again by dono.
            cena.removeItem(dono.get());
        }
        m_y += altura + 10;
    }
    void tabela(const Tabela& t) {
        espaco(200); // a title never ends a page without its first rows
        titulo(t.titulo);
        if (t.linhas.empty()) {
            paragrafo(QStringLiteral("Nenhuma linha."));
            return;
        }
        // Each column as wide as its header (bold, whole) and its longest cell; when the page is too
        // narrow, only what is wider than its header gives way, in proportion.
        const int n = int(t.colunas.size());
        const QFontMetricsF negrito(fonte(8, true), m_dispositivo);
        const QFontMetricsF normal(fonte(8, false), m_dispositivo);
        std::vector<double> larguras(static_cast<size_t>(n)), minimas(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) {
            minimas[size_t(c)] = negrito.horizontalAdvance(t.colunas[c]) + 12;
            double maior = minimas[size_t(c)];
            // Cells are read by column index, so every row must hold at least as many cells as
            // there are columns.
            for (const auto& linha : t.linhas)
                maior = std::max(maior, normal.horizontalAdvance(textoCelula(linha[size_t(c)])) + 12);
            // One long cell may claim at most 45% of the page. The cap can also fall below a very
            // wide header's minimum, which is why the differences below are held at zero.
            larguras[size_t(c)] = std::min(maior, m_area.width() * 0.45);
        }
        double soma = 0, folga = 0;
        for (int c = 0; c < n; ++c) {
            soma += larguras[size_t(c)];
            folga += std::max(0.0, larguras[size_t(c)] - minimas[size_t(c)]);
        }
        // With a page of 1000, widths 450, 400 and 350 and minimums 250, 300 and 150, the excess
        // is 200 and the slack 500, so corte is 0.4 and the widths become 370, 360 and 270. The
        // limit of 1 stops the cut at the header widths.
        if (soma > m_area.width() && folga > 0) {
            const double corte = std::min(1.0, (soma - m_area.width()) / folga);
            for (int c = 0; c < n; ++c)
                larguras[size_t(c)] -= std::max(0.0, larguras[size_t(c)] - minimas[size_t(c)]) * corte;
        } else if (soma < m_area.width()) {
            for (double& l : larguras)
                l += (m_area.width() - soma) / n;
        }
        const double alturaLinha = 30;
        // Room for two lines is asked so that the header is not left at the foot of a page without
        // a row.
        auto cabecalho = [&] {
            espaco(alturaLinha * 2);
            linha(t.colunas.begin(), t.colunas.end(), larguras, true, alturaLinha);
        };
        cabecalho();
        for (const auto& l : t.linhas) {
            // The same limit as in espaco, tested here because a break inside the table must also
            // repeat the header before the next row.
            if (m_y + alturaLinha > m_area.bottom() - 60) {
                novaPagina(false);
                cabecalho();
            }
            QStringList textos;
            for (const QVariant& v : l)
                textos << textoCelula(v);
            linha(textos.begin(), textos.end(), larguras, false, alturaLinha);
        }
        m_y += 10;
    }

private:
    QFont fonte(int pontos, bool negrito) const {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(pontos);
        f.setBold(negrito);
        return f;
    }
    void texto_(const QString& s, int pontos, bool negrito, double altura) {
        if (m_p) {
            m_p->setFont(fonte(pontos, negrito));
            m_p->drawText(QRectF(m_area.left(), m_y, m_area.width(), altura),
                          Qt::AlignLeft | Qt::AlignVCenter, s);
        }
        m_y += altura;
    }
    template <typename It>
    void linha(It de, It ate, const std::vector<double>& larguras, bool cabecalho, double altura) {
        double x = m_area.left();
        size_t c = 0;
        if (m_p) {
            m_p->setFont(fonte(8, cabecalho));
            if (cabecalho)
                m_p->fillRect(QRectF(m_area.left(), m_y, m_area.width(), altura), QColor(0xDD, 0xDD, 0xDD));
        }
        for (It it = de; it != ate && c < larguras.size(); ++it, ++c) {
            if (m_p)
                m_p->drawText(QRectF(x + 4, m_y, larguras[c] - 8, altura), Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetricsF(m_p->font()).elidedText(*it, Qt::ElideRight, larguras[c] - 8));
            x += larguras[c];
        }
        if (m_p) {
            m_p->setPen(QPen(QColor(0x99, 0x99, 0x99), 1));
            m_p->drawLine(QPointF(m_area.left(), m_y + altura), QPointF(m_area.right(), m_y + altura));
            // Text is drawn with the pen too, so the grey of the rule must not stay for the next
            // row.
            m_p->setPen(Qt::black);
        }
        m_y += altura;
    }
    // Keeps the last 60 units of the area free: 40 for the page number and 20 of gap. It moves m_y
    // only by starting a page, so callers advance it themselves.
    void espaco(double altura) {
        if (m_y + altura > m_area.bottom() - 60)
            novaPagina(false);
    }
    void novaPagina(bool primeira) {
        if (!primeira && m_p) {
            // Holds because gravarPdf begins the painter on a QPdfWriter; another device would
            // make the cast invalid.
            auto* pdf = static_cast<QPdfWriter*>(m_p->device());
            pdf->newPage();
        }
        ++m_pagina;
        m_y = m_area.top();
        // The three values go in through one arg call, so a % sequence in the company name is not
        // taken for a placeholder.
        const QString cabecalho =
            QStringLiteral("Painel do Dia — %1 — abate de %2%3")
                .arg(m_painel.empresaNome.isEmpty()
                         ? QStringLiteral("empresa %1").arg(m_painel.filtro.empresa)
                         : m_painel.empresaNome,
                     m_painel.filtro.dia.toString(QStringLiteral("dd/MM/yyyy")),
                     m_painel.filtro.estacao.isEmpty()
                         ? QString()
                         : QStringLiteral(" — estação %1").arg(m_painel.filtro.estacao));
        if (m_p) {
            m_p->setFont(fonte(10, true));
            m_p->drawText(QRectF(m_area.left(), m_y, m_area.width(), 40), Qt::AlignLeft | Qt::AlignVCenter,
                          cabecalho);
            m_p->setFont(fonte(8, false));
            m_p->drawText(QRectF(m_area.left(), m_y, m_area.width(), 40), Qt::AlignRight | Qt::AlignVCenter,
                          QStringLiteral("Emitido em %1").arg(dataHoraBr(m_painel.lidoEm)));
            m_p->drawLine(QPointF(m_area.left(), m_y + 44), QPointF(m_area.right(), m_y + 44));
            m_p->drawText(QRectF(m_area.left(), m_area.bottom() - 40, m_area.width(), 40), Qt::AlignCenter,
                          QStringLiteral("Página %1 de %2").arg(m_pagina).arg(m_total));
        }
        m_y += 60;
    }

    QPainter* m_p;
    QPaintDevice* m_dispositivo; // the page's resolution, for measuring text in both passes
    QRectF m_area;
    // Held by reference: the panel must outlive the layout.
    const PainelDia& m_painel;
    int m_total;
    int m_pagina = 0;
    double m_y = 0;
};

// Must produce the same blocks in both passes; anything that changes between them would make the
// page total wrong.
void conteudo(Paginas& pg, const PainelDia& p, int minutosSilencio) {
    pg.tabela(tabelaResumo(p));
    for (const QString& a : avisos(p))
        pg.paragrafo(a);
    pg.grafico(graficoRitmo(p), 520);
    pg.tabela(tabelaEstacoes(p, minutosSilencio));
    pg.tabela(tabelaRitmo(p));
    pg.tabela(tabelaLotes(p));
    pg.grafico(graficoResultados(p), 360);
    pg.tabela(tabelaResultados(p));
    pg.tabela(p.anomalias);
    pg.tabela(p.perdasPorLote);
    if (p.opcionais.integracaoLog) {
        pg.grafico(graficoServico(p), 480);
        pg.tabela(tabelaServico(p));
        pg.tabela(p.ultimasFalhas);
        pg.tabela(p.correlacoesSemSucesso);
    }
    pg.titulo(QStringLiteral("Etiquetas"));
    if (p.opcionais.layoutExp)
        pg.tabela(p.layouts);
    if (p.opcionais.grfImpressao)
        pg.tabela(p.envioGrf);
    for (const QString& n : notasEtiquetas(p))
        pg.paragrafo(n);
    pg.paragrafo(QStringLiteral("\n\nConferido por: ______________________________________    "
                                "Data: ____/____/________"));
}

} // namespace

void gravarPdf(const PainelDia& p, const QString& caminho, int minutosSilencio) {
    QPdfWriter pdf(caminho);
    pdf.setCreator(QStringLiteral("pcr1-painel"));
    pdf.setTitle(QStringLiteral("Painel do Dia %1").arg(p.filtro.dia.toString(QStringLiteral("dd/MM/yyyy"))));
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12),
                                  QPageLayout::Millimeter));
    pdf.setResolution(150);
    // Read after the page layout and the resolution are set, since both decide the size in pixels;
    // the origin is the corner inside the margins.
    const QRectF area(QPointF(0, 0), QSizeF(pdf.width(), pdf.height()));
    Paginas contagem(nullptr, &pdf, area, p, 0);
    conteudo(contagem, p, minutosSilencio);
    QPainter painter;
    if (!painter.begin(&pdf))
        throw Error(QStringLiteral("não foi possível gravar o relatório em %1").arg(caminho));
    // Built only after begin has succeeded, because the constructor already draws the first page's
    // header.
    Paginas pg(&painter, &pdf, area, p, contagem.paginas());
    conteudo(pg, p, minutosSilencio);
    painter.end();
    if (!QFile::exists(caminho))
        throw Error(QStringLiteral("não foi possível gravar o relatório em %1").arg(caminho));
}

} // namespace pcr1::painel
