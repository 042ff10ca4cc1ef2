// What the service layer's suites against the scripted HTTP server share: a program folder
// whose Orvela.ini points production at a fresh server for each test, the replies they script,
// a reader of the RPC requests that arrive, and the bytes they send and expect.
#pragma once

#include "ScriptedServer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

inline const QByteArray DataNs = "urn:UOrvelaData-IOrvelaData";
inline const QByteArray FileNs = "urn:OrvelaIntf-IOrvela";
inline const QString Soap12Env = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
inline const QString Soap11Env = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");

struct QName
{
    QString ns;
    QString local;
};

// An RPC request as it arrived: envelope namespace, operation, parameters as
// "name:xsdtype:value" (href instead of the value when there is one).
struct Rpc
{
    QString envelopeNs;
    QName operation;
    QStringList params;
    QStringList hrefs;
    QString encodingStyle;
};

Rpc parseRpc(const QByteArray &xml);

QByteArray stringResult(const QByteArray &text);
QByteArray dataReply(const QByteArray &operation, const QByteArray &child);
QByteArray fileReply(const QByteArray &operation, const QByteArray &child);

QByteArray allByteValues();
// Seeded, so that a failure repeats.
QByteArray randomBytes(qsizetype size);
void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// A base for the suites: the program folder lives as long as the suite, the server as long
// as one test.
class ScriptedSuite : public QObject
{
    Q_OBJECT

protected:
    QTemporaryDir m_folder;
    ScriptedServer *m_server = nullptr;

    void pointProductionAt(const QString &baseUrl);

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
};
