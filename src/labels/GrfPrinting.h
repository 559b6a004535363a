#pragma once

#include "library/ModalDoor.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

// Graphic packages (GRF files kept in the host database) sent to the label printer.
namespace pcr1::labels {

// The printer-port file of the graphic dialog, "PORT.INI" in the current folder where it can be
// written, else in the user's state folder (StationFolders::graphicPortFile): one line
// "[PORTA] " + port name, no line end, in the workstation's code page.
QString portFilePath();
bool portFileExists();
// The name in the file: its first line from the 8th character on, trimmed.
QString readPortFile();
void writePortFile(const QString& port);

// One package row of the dialog's list, with its tick.
struct GrfPackage {
    int selecionado = 0; // 1 ticked, 0 not (null reads as "not 0" for the invert rule)
    bool selecionadoNull = false;
    Value idPacoteGrf;
    QString descricao;
};

struct GrfLayout {
    Value idLayoutExp;
    QString descricao;
};

// What TF_ImpressaoGRF7 shows and does, without widgets, on the connection it is given.
class GrfPrinting {
public:
    explicit GrfPrinting(db::Connection& connection) : m_connection(&connection) {}

    // Reopens the package list and the layouts listed under key 99, and ticks the packages of
    // those layouts.
    void load();
    std::vector<GrfPackage>& packages() { return m_packages; }
    const std::vector<GrfLayout>& layouts() const { return m_layouts; }

    void selectAll();
    void clearAll();
    void invert();

    // "&Enviar": asks, sends every file of the ticked packages, logs each file as it goes.
    // True when files were sent (the dialog then closes). Stops with SilentAbort after its own
    // message; output and database errors reach the caller (files already sent stay logged).
    using Progress = std::function<void(int done, int total)>;
    bool send(modal::ModalDoor& prompts, const Progress& progress = {});

    // The graphic files of the ticked packages as ZPL that draws each one on a label of its
    // own with its name, for a look before sending.
    QByteArray previewZpl() const;

    // "Sair" / Esc: the layout list under key 99 is dropped.
    void leave();

private:
    db::Connection& connection() const { return *m_connection; }
    // Lists the ticked packages under key 1 and opens their files.
    db::Query tickedFiles() const;

    std::vector<GrfPackage> m_packages;
    std::vector<GrfLayout> m_layouts;
    db::Connection* m_connection;
};

// The station's "Carregar GRF": lists the station's layout under key 99 for the dialog.
void prepareGrfLayout(db::Connection& connection, double layoutExpGrf);

} // namespace pcr1::labels
