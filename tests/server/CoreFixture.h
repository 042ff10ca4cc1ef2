// What the suites of the service's operations share: a fresh data folder and service for
// each test, with a back-office and an administrator logged in from the tests' own address.
#pragma once

#include "ClientStatements.h"
#include "OrvelaService.h"
#include "Passwords.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace orvela::server;
using namespace client_statements;

inline QString lastTemporaryPassword(const QString &dataDir, QString *mailText = nullptr)
{
    QDir outbox(dataDir + "/outbox");
    const QStringList files = outbox.entryList({"*.eml"}, QDir::Files, QDir::Name);
    if (files.isEmpty()) return {};
    QFile f(outbox.filePath(files.last()));
    f.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(f.readAll());
    if (mailText) *mailText = text;
    const auto m = QRegularExpression(QString::fromUtf8("Senha temporária: (\\S+)")).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

class CoreFixture
{
protected:
    ServiceSettings settings(bool maintenance = false) const
    {
        ServiceSettings st;
        st.dataDir = m_dir->path();
        st.maintenance = maintenance;
        st.defaultVersion = "2.0.0.2";
        return st;
    }

    // For init() and cleanup().
    void start()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        OrvelaService::initialiseDataFolder(m_dir->path());
        m_s = std::make_unique<OrvelaService>(settings());
        m_s->setPeer({0x7F000001});
        // A back-office log-in from the tests' own address reaches every entity's data; the
        // session rules have their own test, from other addresses.
        QCOMPARE(m_s->addUser("balcao", "senha-balcao", 2), QString());
        QVERIFY(!m_s->login("balcao", encodePassword("senha-balcao")).isEmpty());
        // And an administrator's, for the configuration some tests change.
        QCOMPARE(m_s->addUser("chefe", "senha-chefe", 3), QString());
        QVERIFY(!m_s->login("chefe", encodePassword("senha-chefe")).isEmpty());
    }

    void stop()
    {
        m_s.reset();
        m_dir.reset();
    }

    QString registerEntity(OrvelaService &s, const QString &nif, const QString &tipo = "E")
    {
        const QString r = s.InserirEntidadeNova(nif, "Entidade " + nif, "geral@exemplo.pt", "912345678", tipo,
                                                tipo == "E" ? "E" : "");
        if (!r.isEmpty()) return {};
        return lastTemporaryPassword(m_dir->path());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<OrvelaService> m_s;
};
