#pragma once

#include "painel/PainelDia.h"
#include "painel/ui/AtualizadorPainel.h"

#include <QMainWindow>
#include <QTimer>
#include <map>
#include <memory>

class QChartView;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;

namespace pcr1::painel {

class TabelaPainel;
class DialogoLinhas;

// "Painel do Dia": the supervisor's read-only view of the slaughter day. Refreshes on its own on a
// reading thread; while a refresh fails, the last figures stay with a message saying since when.
class JanelaPainel : public QMainWindow {
    Q_OBJECT
public:
    JanelaPainel(AtualizadorPainel::Abertura abertura, const FiltroPainel& filtro, QWidget* parent = nullptr);
    ~JanelaPainel() override;

    void setIntervaloSegundos(int segundos);
    void setMinutosSilencio(int minutos) { m_minutosSilencio = minutos; }
    int minutosSilencio() const { return m_minutosSilencio; }
    void atualizarAgora();
    // The figures on screen (null before the first successful refresh).
    std::shared_ptr<const PainelDia> painel() const { return m_painel; }
    QString mensagem() const;
    AtualizadorPainel& atualizador() { return *m_atualizador; }
    // The rows behind a figure, shown in a dialog of their own.
    void detalhar(const Detalhe& pedido);

signals:
    void atualizado();
    void falhaAtualizacao(const QString& mensagem);
    void linhasAbertas(pcr1::painel::DialogoLinhas* dialogo);

private:
    void montar();
    void mostrar(const std::shared_ptr<const PainelDia>& p);
    void falhou(const QString& mensagem);
    void exportarPdf();
    void exportarCsv();
    QPushButton* cartao(const QString& nome, const QString& legenda);
    void cartaoValor(const QString& nome, const QString& valor, bool alerta = false);

    std::unique_ptr<AtualizadorPainel> m_atualizador;
    FiltroPainel m_filtro;
    std::shared_ptr<const PainelDia> m_painel;
    QTimer m_timer;
    int m_minutosSilencio = 10;
    QDateEdit* m_data = nullptr;
    QLabel* m_titulo = nullptr;
    QLabel* m_situacao = nullptr;
    QLabel* m_avisos = nullptr;
    QLabel* m_notasEtiquetas = nullptr;
    QTabWidget* m_abas = nullptr;
    std::map<QString, QPushButton*> m_cartoes;
    std::map<QString, TabelaPainel*> m_tabelas;
    std::map<QString, QChartView*> m_graficos;
};

} // namespace pcr1::painel
