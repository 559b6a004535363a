#pragma once

#include "ReaderSim.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

namespace pcr1::test {

// The reader's end of a pseudo-terminal pair; the path is what a port opens.
class PtyPeer {
public:
    PtyPeer() { EXPECT_TRUE(m_pty.open(&m_error)) << m_error; }
    QString path() const { return QString::fromStdString(m_pty.path()); }
    bool send(const QByteArray& bytes) { return m_pty.writeAll(bytes.toStdString()); }
    // The reader goes away (unplugged).
    void unplug() { m_pty.close(); }

private:
    readersim::Pty m_pty;
    std::string m_error;
};

} // namespace pcr1::test
