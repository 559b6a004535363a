#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace pcr1::test {

// The fake EcoTrace service as a subprocess on a loopback port with its own certificate.
class FakeService {
public:
    explicit FakeService(const QStringList& extraArgs = {});
    ~FakeService();

    bool started() const { return m_port > 0; }
    int port() const { return m_port; }
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_port); }
    QString caFile() const { return m_caFile; }
    QString error() const { return m_error; }

    // Adds "PATH=BEHAVIOUR" scripts; clear() forgets scripts and recorded requests.
    void script(const QStringList& lines);
    void clear();
    // Every request received so far, oldest first.
    std::vector<QJsonObject> requests() const;
    std::vector<QJsonObject> requestsTo(const QString& path) const;

private:
    void control(const QString& path, const QByteArray& body);

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_caFile;
    QString m_error;
};

// A suite's fake service: started once for the suite, with no proxy in the way and its CA trusted
// by the EcoTrace client; every test starts with no scripts and no requests recorded.
class FakeServiceSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static inline FakeService* fake = nullptr;
};

// A port on loopback that nothing listens on.
int closedPort();

} // namespace pcr1::test
