#pragma once

#include "dialogs/TCF_Single_Form7.h"
#include "library/ModalDoor.h"
#include "station/StationContext.h"

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class QKeyEvent;

namespace pcr1::db {
class Connection;
}

namespace pcr1::station {

// The station screen: renders the presentation model and turns widget events into calls of
// the station's logic.
class LeitoresEstacao;

class TF_PontoControleRastreabilidade1 : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_PontoControleRastreabilidade1(db::Connection& connection, QWidget* owner = nullptr);
    ~TF_PontoControleRastreabilidade1() override;

    // Dialogs open through the program's modal door (modal::door()), the one in place when each
    // opens.
    StationContext& contexto() { return *m_ctx; }

    // Runs a piece of logic as an event of the screen: errors go to the technical line,
    // a silent abort shows nothing; then the screen is redrawn.
    void evento(const std::function<void()>& f);
    void render();
    // Outside every event: what the logic left for after the screen was drawn, drawn first.
    void concluirDepoisDeDesenhar();
    // Renders so far (one per event at most, whatever the event does).
    quint64 renders() const { return m_renders; }

    // Entry points for readers and keys (also used by the scripted mode).
    void pacoteLeitor(const QString& pacote);
    void pacoteRFID(const QString& pacote);

    // The library is going away (LibExit): the reader ports close and the screen, which may
    // stay shown, never touches the connection again.
    void desligar();
    bool desligada() const { return m_desligada; }

    void FormKeyPress(QObject* Sender, QChar& Key) override;
    bool FormKeyDown(QObject* Sender, QKeyEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // While one is alive a modal dialog is open: reader packets wait for it to close.
    struct DialogoAberto {
        explicit DialogoAberto(TF_PontoControleRastreabilidade1& t);
        ~DialogoAberto();
        TF_PontoControleRastreabilidade1& tela;
    };
    // The program's modal door as the screen's logic uses it: reader packets wait while a
    // dialog is open, and pending events run only outside the screen's own events.
    class PortaDaTela : public modal::ForwardingDoor {
    public:
        explicit PortaDaTela(TF_PontoControleRastreabilidade1& t) : tela(t) {}
        void notice(const QString& text, int fontSize, bool sound) override;
        modal::Button message(modal::Icon icon, const QString& title, const QString& text,
                              modal::Buttons buttons, modal::Button defaultButton) override;
        QString input(const QString& title, const QString& prompt, const QString& fallback) override;
        std::optional<int> chooseRow(const modal::RowChoice& choice) override;
        bool show(const modal::DialogRequest& request) override;
        void letPendingEventsRun() override;

    private:
        TF_PontoControleRastreabilidade1& tela;
    };
    void processarEventos();
    void pacotesPendentes();
    void construir();
    void aplicarEstados();
    void aplicarFoco();
    void aplicarAparencia();
    void aplicarListas();
    void focoMudou(const QString& nome, bool entra);
    void ligarFerramentas();
    QWidget* criar(QWidget* pai, const QString& nome, int tipo, int x, int y, int w, int h);

    static constexpr int kLarguraBase = 900;

    std::unique_ptr<StationContext> m_ctx;
    std::map<QString, QWidget*> m_widgets;
    std::map<QString, QRect> m_geometria;
    std::map<QString, int> m_fontePadrao; // font size (pt) where the model leaves it to the screen
    QTimer* m_timer = nullptr;
    PortaDaTela m_porta{*this};
    bool m_mostrado = false;
    bool m_abrindo = false; // inside FormShow
    bool m_renderizando = false;
    bool m_desligada = false;
    int m_dialogos = 0;                                     // modal dialogs open
    std::deque<std::pair<int, QString>> m_pacotesPendentes; // reader (1, 2) and packet
    bool m_entregandoTecla = false;           // a key is being delivered to its widget by the filter
    bool m_redesenhar = false;                // a handler ran inside an event or a render: draw again
    int m_aninhamento = 0;                    // events running (pending events let through inside one)
    std::function<void()> m_depoisDeDesenhar; // the context's later work, run once the event is drawn
    quint64 m_renders = 0;
    // What the widgets show, so a render touches only what changed.
    struct Pintura {
        bool valida = false;
        bool visible = false;
        bool enabled = false;
        Rgb color;
        Rgb fontColor;
        int fonte = 0;
        QString texto;
        QRect geometria;
    };
    std::map<QString, Pintura> m_pintado;
    std::map<QString, QStringList> m_itensLookup;
    std::map<QString, bool> m_listaAberta;
    std::map<QString, int> m_lampadas; // 0 not drawn yet, 1 off, 2 on
    GridState m_grade;
    std::vector<int> m_larguraColuna; // the widest text of each column of the grid so far
    QPointer<QWidget> m_selecionarTudo;
    // The field whose enter handler ran last and whose exit handler has not: an inactive window
    // moves its focus (a field disabled under it) without telling the field it left.
    QString m_campoComFoco;
    LeitoresEstacao* m_leitores = nullptr; // the reader ports, the one owner of each
};

} // namespace pcr1::station
