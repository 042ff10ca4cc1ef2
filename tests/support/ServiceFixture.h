// Starts the built orvela-service on a free loopback port with a temporary data folder, and
// points the client's local endpoint at it. Stops the service when destroyed.
#pragma once

#include "ChildProcess.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class ServiceFixture
{
public:
    ServiceFixture();
    ~ServiceFixture();
    ServiceFixture(const ServiceFixture &) = delete;
    ServiceFixture &operator=(const ServiceFixture &) = delete;

    // Starts the service (extra options such as "--maintenance" are passed through) and waits
    // until it listens. A restart keeps the data folder and may move to another port.
    bool start(const QStringList &extraArguments = {});
    // SIGTERM, then waits; returns the exit code, or -1 when it had to be killed.
    int stop();
    bool restart(const QStringList &extraArguments = {});
    bool isRunning() const;

    int port() const { return m_port; }
    qint64 pid() const { return m_process ? m_process->pid() : 0; }
    QString baseUrl() const; // scheme, host, port and site folder, as Orvela.ini holds it
    QString dataEndpoint() const { return baseUrl() + "/Orvela.dll/soap/IOrvelaData"; }
    QString fileEndpoint() const { return baseUrl() + "/Orvela.dll/soap/IOrvela"; }
    QString dataDir() const;
    QString log() const; // the service's standard error so far

    // Writes Local.cfg and an Orvela.ini whose local endpoint is this service into the folder
    // the client treats as the program's folder (by default the running test's own folder);
    // removeClientConfig takes both away again.
    bool writeClientConfig(const QString &programFolder = {}) const;
    void removeClientConfig(const QString &programFolder = {}) const;

    // A back-office (2) or administrator (3) account, through the command line.
    bool addUser(const QString &name, const QString &password, int type) const;

    // The newest mail in the outbox, and the temporary password it carries.
    QString lastMail() const;
    QString lastTemporaryPassword() const;
    int mailCount() const;

    static QString serviceBinary();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ChildProcess> m_process;
    int m_port = 0;
    qint64 m_logOffset = 0;
};
