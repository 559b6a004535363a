#pragma once

#include <QByteArray>
#include <QString>

// Facts and services of the workstation the plug-in runs on: names, folders, environment,
// sound. Everything here is plain QtCore so any area may use it.
namespace pcr1::os {

// Value of an environment variable; an unset variable reads as empty.
QString env(const char* name);
bool hasEnv(const char* name);

// The computer's name as a short network name: the host name up to its first dot, at most
// 15 characters (the room the plants' workstations give it).
QString computerName();

// The user's temporary folder, with its trailing separator.
QString tempFolder();

// Folder of the running program (the host's executable), without a trailing separator.
QString executableFolder();

// Folder of the loaded module (shared library or executable) that holds `address`.
QString moduleFolder(const void* address);

// Starts playing a WAV file without waiting for it. False when no player could be started.
bool playSoundFile(const QString& path);

} // namespace pcr1::os
