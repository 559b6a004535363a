#pragma once

#include <QString>

namespace pcr1 {

// Where a station writes its own files: the text log, the reader ports' PORT.INI and the graphic
// dialog's PORT.INI. A folder beside the host's executable (the current folder, for the graphic
// dialog's file) is used where it can be written and is not one of the system's own (a host
// installed in /usr/bin); otherwise the user's state folder, $XDG_STATE_HOME/pcr1, else
// ~/.local/state/pcr1. pcr1.ini may name them:
//
//   [Folders]  Log=/var/log/pcr1        the text log (PCR1_LOG_DIR still comes first)
//              State=/srv/pcr1/estacao  every other file, in place of the two above
//
// The SQLite database's own files and the service-log journals stay beside the database, which
// every station on it must reach.
class StationFolders {
public:
    // The text log's folder ("LogPDV").
    static QString log();
    // The reader ports' settings folder ("MORVELLE"), with a trailing separator.
    static QString readerPorts();
    // The graphic dialog's printer-port file ("PORT.INI").
    static QString graphicPortFile();

    // The rule itself: [Folders] State + name when named, else `beside` + name where that can be
    // written outside the system's folders, else userState() + name.
    static QString besideOrState(const QString& beside, const QString& name);

    // The user's state folder for the station: $XDG_STATE_HOME/pcr1, else ~/.local/state/pcr1.
    static QString userState();
    // True when `folder` is, or can be created as, a folder this user writes and it lies outside
    // the system's folders (/usr, /bin, /sbin, /lib, /etc).
    static bool writableOutsideSystem(const QString& folder);
};

} // namespace pcr1
