#pragma once

#include "dialogs/TCF_Single_Form7.h"
#include "station/StationContext.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;
class QKeyEvent;

namespace pcr1::db {
class Connection;
}
namespace pcr1::serial {
class SerialPort;
class PacketFramer;
} // namespace pcr1::serial

namespace pcr1::station {

// Answers for modal things queued by tests and the scripted mode. When `scripted` is on, a
// dialog that opens with no answer queued records a failure and is cancelled.
struct RespostasModais {
    bool scripted = false;
    std::deque<QString> fila; // "ok", "cancel", "row N" or a text
    QStringList falhas;
    QStringList avisos; // notices shown
    // Supplies an answer when none is queued (the scripted mode reads the script's next
    // "answer" line, so a script may answer on the line after the key that opens the dialog).
    std::function<std::optional<QString>()> lerAdiante;
};

// The station screen: renders the presentation model and turns widget events into calls of
// the station's logic.
class LeitoresEstacao;

class TF_PontoControleRastreabilidade1 : public TCF_Single_Form7, private StationModal {
    Q_OBJECT
public:
    explicit TF_PontoControleRastreabilidade1(db::Connection& connection, QWidget* owner = nullptr);
    ~TF_PontoControleRastreabilidade1() override;

    StationContext& contexto() { return *m_ctx; }
    RespostasModais& respostas() { return m_respostas; }

    // Runs a piece of logic as an event of the screen: errors go to the technical line,
    // a silent abort shows nothing; then the screen is redrawn.
    void evento(const std::function<void()>& f);
    void render();

    // Entry points for readers and keys (also used by the scripted mode).
    void pacoteLeitor(const QString& pacote);
    void pacoteRFID(const QString& pacote);

    void FormKeyPress(QObject* Sender, QChar& Key) override;
    bool FormKeyDown(QObject* Sender, QKeyEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // StationModal
    std::optional<int> pesquisaLote(db::Query& q) override;
    void exibeAviso(const QString& texto, int fontSize, bool som) override;
    QString inputBox(const QString& titulo, const QString& prompt, const QString& padrao) override;
    bool dialogoPorta(int leitor) override;
    void abrirPortaLeitor(int leitor, const TParametrizacaoPerifericoEstacao& p) override;
    void fecharPortaLeitor(int leitor) override;
    bool portaLeitorAberta(int leitor) const override;
    void processarEventos() override;

    void construir();
    QWidget* criar(QWidget* pai, const QString& nome, int tipo, int x, int y, int w, int h);
    std::optional<QString> proximaResposta(const QString& oQue);

    std::unique_ptr<StationContext> m_ctx;
    std::map<QString, QWidget*> m_widgets;
    std::map<QString, QRect> m_geometria;
    QTimer* m_timer = nullptr;
    RespostasModais m_respostas;
    bool m_mostrado = false;
    bool m_renderizando = false;
    bool m_portas[3] = {false, false, false};
    // Index 1: barcode reader (ComPort, ComDataPacket); 2: RFID reader (ComPortRFID, ComDataPacketRFID).
    serial::SerialPort* m_porta[3] = {nullptr, nullptr, nullptr};
    serial::PacketFramer* m_framer[3] = {nullptr, nullptr, nullptr};
    LeitoresEstacao* m_leitores = nullptr; // the reader ports
};

} // namespace pcr1::station
