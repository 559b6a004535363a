#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pcr1 {

// The login the host hands to DBSyncXE: lines of name=value.
struct LoginText {
    QString serverName;     // "SERVER NAME"
    QString userName;       // "USER NAME"
    QString password;       // "PASSWORD"
    QString defaultCompany; // "DEFAULT COMPANY"
};

// Splits on CR, LF or CR LF.
QStringList splitLoginLines(const QString& text);
// The value of the first line whose part before its first "=" equals `name` (letter case
// ignored); everything after that "=" is the value. Empty when no line has the name.
QString loginValue(const QStringList& lines, const QString& name);
// Reads the four names from the text as the host sends it (8-bit, the workstation's code page).
LoginText parseLoginText(const QByteArray& text);

// Which backend a "SERVER NAME" selects.
struct BackendChoice {
    QString driver;   // "SQLite", "QPSQL" or "QOCI"
    QString database; // file path for SQLite, the URL or connect identifier otherwise
};
// "sqlite:PATH" or a path ending in ".db" -> the embedded database; "postgresql://..." ->
// PostgreSQL; "oracle:IDENT", or anything else, is an Oracle connect identifier.
BackendChoice chooseBackend(const QString& serverName);

// The company code as the session takes it: the text read as a number with the
// workstation's decimal separator; empty or not a number gives 0.
double companyFromText(const QString& text);

} // namespace pcr1
