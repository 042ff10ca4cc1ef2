// Import and restore through the main window against orvela-service: what was submitted or
// copied comes back equal, documents included; the failures clear the form and reload the
// entity; a failed download keeps the old file and is told.

#include "Commands.h"
#include "ContasTeste.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "EstadoValidacao.h"
#include "FormularioTeste.h"
#include "Niveis.h"
#include "ScriptedServer.h"
#include "ServicoScriptado.h"
#include "SessaoTeste.h"
#include "TabelasServidor.h"
#include "UCopias.h"

#include <QDir>
#include <QHeaderView>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace FormularioTeste;

namespace {

// The one password every entity registered here and every session opened on its NIF use, so later
// cases can reopen a session for any NIF registered earlier.
const QString kSenha = QStringLiteral("senha-forte");

// The values the statements carry for the type, by control: what must come back.
QStringList controlosEnviados(TipoCandidatura tipo)
{
    // ENIF and PBTipo are always compared; the loop adds the controls fed by the entity table's
    // columns for the type.
    QStringList nomes{QStringLiteral("ENIF"), QStringLiteral("PBTipo")};
    for (const Coluna &c : tabelaEntidade(tipo).colunas) {
        // Columns not read back, and those of type Letra or NIFSessao, are left out, so their
        // values need not match after a round trip.
        if (!c.lida || c.tipo == TipoValor::Letra || c.tipo == TipoValor::NIFSessao) continue;
        nomes << c.controlo;
        // A column can fill a second control as well, and then both must come back equal.
        if (!c.controlo2.isEmpty()) nomes << c.controlo2;
    }
    // Only type E also compares the shareholder rows.
    if (tipo == TipoCandidatura::E) nomes << QStringLiteral("DSEntidadesEstruturaSociataria");
    return nomes;
}

// Walks controlosEnviados(tipo) and adds one "name: a / b" line per control whose values differ,
// so an empty list means a round trip kept everything; e.g. ENome "Ana" against "Rui" gives
// "ENome: Ana / Rui". Comparing the list with an empty one prints every mismatch at once.
QStringList diferencasEnviadas(const RecordValues &a, const RecordValues &b, TipoCandidatura tipo)
{
    QStringList d;
    for (const QString &n : controlosEnviados(tipo))
        if (a.value(n) != b.value(n))
            d << n + QStringLiteral(": ") + a.value(n).toString() + QStringLiteral(" / ") +
                     b.value(n).toString();
    return d;
}

// An HTTP 200 SOAP 1.2 LeTabelaResponse whose return string is the text; with an empty text the
// return is empty, which the scripted cases use as "no row".
QByteArray respostaDados(const QByteArray &texto)
{
    return ScriptedServer::http(200, "application/soap+xml; charset=utf-8",
                                ScriptedServer::soap12(ScriptedServer::response(
                                    "urn:UOrvelaData-IOrvelaData", "LeTabelaResponse",
                                    "<return xsi:type=\"xsd:string\">" + texto + "</return>")));
}

// A file that cannot be opened reads as an empty array, so two missing files compare equal while a
// missing and an existing one do not.
QByteArray conteudo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each case drives the main window against the started service, or against a ServicoScriptado that
// answers alone from its creation; Dialogs is scripted, so questions take queued answers and shown
// texts are recorded instead of waiting for a user.
class TstImportacao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void importRoundTrip_data();
    void importRoundTrip();
    void restoreRoundTripThroughTheCopiesWindow();
    void copiesWindowWithoutCopies();
    void failedImportClearsAndReloads_data();
    void failedImportClearsAndReloads();
    void unsafeNamesAndFailedDownloads();
    void downloadWithoutContent_data();
    void downloadWithoutContent();
    void progressBarAcrossOperations();
    void copiesWindowShowsEveryValueWhole();

private:
    // Registers the NIF once, opens a session, fills and submits; null on any failure.
    std::unique_ptr<TFVestralOrvela> submete(const QString &nif, Tipo tipo);

    // Created first in initTestCase and released last in cleanupTestCase, after the document
    // folders are gone.
    std::unique_ptr<ProgramaTeste> m_programa;
    ServiceFixture m_servico;
    // Holds the twelve source documents that preenche attaches to the forms.
    QTemporaryDir m_pasta;
    // Every NIF the cases used: submete checks it to register a NIF only once, and cleanupTestCase
    // removes each NIF's documents folder.
    QStringList m_nifs;
};

void TstImportacao::initTestCase()
{
    // Set before any window exists, so no message box blocks the run.
    Dialogs::setScripted(true);
    m_programa = std::make_unique<ProgramaTeste>(QString());
    // On a failed start the service's log is printed as the failure message.
    QVERIFY2(m_servico.start(), qPrintable(m_servico.log()));
    // The client configuration goes into the program's path, so the windows opened later talk to
    // this service.
    QVERIFY(m_servico.writeClientConfig(m_programa->path()));
    // Each file holds its name and 1000 copies of the name's first byte, so the files differ and a
    // byte comparison after a round trip tells which document came back.
    for (const char *nome :
         {"cc.pdf", "certidão.pdf", "seg social.pdf", "financas.pdf", "cv-maria.pdf", "cv-ana.pdf",
          "cv-rui.pdf", "cv-1.pdf", "cv-2.pdf", "cv-3.pdf", "estatutos.pdf", "cv.pdf"}) {
        QFile f(m_pasta.filePath(QString::fromUtf8(nome)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("conteúdo de ") + nome + QByteArray(1000, char(nome[0])));
    }
}

void TstImportacao::init()
{
    // Answers left over from one case would otherwise be taken by dialogs in the next.
    Dialogs::clearScript();
}

void TstImportacao::cleanupTestCase()
{
    // The documents came into the user's documents folder, one folder per NIF.
    const QString base =
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Orvela/");
    for (const QString &nif : m_nifs)
        QDir(base + nif).removeRecursively();
    m_programa.reset();
}

// A window with a session for a new entity of the type, the form filled and submitted.
std::unique_ptr<TFVestralOrvela> TstImportacao::submete(const QString &nif, Tipo tipo)
{
    // SemEmpresa registers as S, Pontual as N, and both Empresa and Associacao as E.
    const QString letra = tipo == Tipo::SemEmpresa ? QStringLiteral("S")
                          : tipo == Tipo::Pontual  ? QStringLiteral("N")
                                                   : QStringLiteral("E");
    if (!m_nifs.contains(nif)) {
        // The company-or-association choice comes back from the registration: the statements
        // do not carry it.
        const QString emprAssoc = tipo == Tipo::Associacao ? QStringLiteral("A") : QString();
        // registaEntidade returns an empty string on success; any other text aborts with null, and
        // the caller's QVERIFY fails the case.
        if (!registaEntidade(m_servico, nif, QStringLiteral("Entidade ") + nif, letra, kSenha, emprAssoc)
                 .isEmpty())
            return nullptr;
        m_nifs << nif;
    }
    auto w = janelaComSessao(nif, kSenha);
    paraRelogio(*w);
    // The documents are attached from the temporary folder filled in initTestCase.
    preenche(*w, tipo, m_pasta.path());
    w->ENIF->setText(nif);
    // Submission goes on as if validation had found no errors.
    w->vPermiteSubmissao = EstadoValidacao::SemErros;
    Dialogs::setNextAnswer(Dialogs::Answer::No); // no server copy, no file
    // Cleared so that text seen after Submeter can only come from this submission.
    w->LInfo->clear();
    w->Submeter();
    // A failed submission logs the dialogs it showed, to say why.
    if (w->LInfo->text().isEmpty()) qWarning() << Dialogs::shownTexts();
    return w->LInfo->text().isEmpty() ? nullptr : std::move(w);
}

void TstImportacao::importRoundTrip_data()
{
    // Four types, each with its own NIF, so every row registers a fresh entity.
    QTest::addColumn<Tipo>("tipo");
    QTest::addColumn<QString>("nif");
    QTest::newRow("E company") << Tipo::Empresa << "503000001";
    QTest::newRow("E association") << Tipo::Associacao << "503000002";
    QTest::newRow("S") << Tipo::SemEmpresa << "503000003";
    QTest::newRow("N") << Tipo::Pontual << "503000004";
}

void TstImportacao::importRoundTrip()
{
    QFETCH(Tipo, tipo);
    QFETCH(QString, nif);
    auto w1 = submete(nif, tipo);
    QVERIFY(w1);
    const RecordValues enviados = readRecord(w1->componentes());
    // The type as the combo holds it after submission: Empresa and Associacao both read back as E.
    const TipoCandidatura t = TipoCandidatura(w1->PBTipo->currentIndex());

    // The applicant imports into a fresh window.
    auto w2 = janelaComSessao(nif, kSenha);
    paraRelogio(*w2);
    // The import runs into a fresh window that shares nothing with w1 but the session's NIF.
    w2->Image7Click();
    QVERIFY2(Dialogs::shownTexts().contains(QStringLiteral("Importação concluída!")),
             qPrintable(Dialogs::shownTexts().join('\n')));
    const RecordValues lidos = readRecord(w2->componentes());
    QCOMPARE(diferencasEnviadas(enviados, lidos, t), QStringList());
    // After the import the info label names the submitter and the time.
    QVERIFY(w2->LInfo->text().startsWith(QStringLiteral("Submissão efetuada pelo utilizador: ") + nif +
                                         QStringLiteral(" em: ")));
    QCOMPARE(w2->LNota2->isVisible(), false);
    if (t == TipoCandidatura::E) {
        QCOMPARE(lidos.rows("DSEntidadesCAE").size(), enviados.rows("DSEntidadesCAE").size());
        // Six rows by three columns, NBNQ10 to NBNQ62; a sent 12.6 must come back as 13.
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 3; ++c) {
                // The service keeps the prospects as whole numbers.
                const QString n = QStringLiteral("NBNQ%1%2").arg(r + 1).arg(c);
                QCOMPARE(lidos.number(n), double(std::llround(enviados.number(n))));
            }
    }
    // Every document came back into the entity's folder with its bytes.
    for (int i = 1; i <= 6; ++i) {
        const QString lista = QStringLiteral("ListBox%1").arg(i);
        const ListItems antes = enviados.list(lista), depois = lidos.list(lista);
        // Type N has no document lists, so the loop stops at the first.
        if (t == TipoCandidatura::N) break;
        // List 2 is compared only for Empresa and SemEmpresa and list 3 only for Associacao, all
        // others always; e.g. for Associacao list 2 is skipped and list 3 checked.
        const bool enviada = (i != 2 || tipo == Tipo::Empresa || tipo == Tipo::SemEmpresa) &&
                             (i != 3 || tipo == Tipo::Associacao);
        if (!enviada) continue;
        QCOMPARE(depois.items.size(), antes.items.size());
        for (int k = 0; k < antes.items.size(); ++k) {
            // Documents are downloaded into this window's folder, not read from where w1 took
            // them.
            QVERIFY(depois.items[k].startsWith(w2->pastaDocumentos()));
            QCOMPARE(conteudo(depois.items[k]), conteudo(antes.items[k]));
        }
    }
    QVERIFY(!w2->ENome->isReadOnly()); // an applicant's form stays editable

    // The back office imports the same entity: read-only afterwards.
    QVERIFY(
        m_servico.addUser(QStringLiteral("balcao-") + nif, QStringLiteral("balcao-senha"), NivelBackOffice));
    auto w3 = janelaComSessao(QStringLiteral("balcao-") + nif, QStringLiteral("balcao-senha"));
    // Both fields carry the NIF the back office imports.
    w3->ENIF->setText(nif);
    w3->LContribuinte->setText(nif);
    // Cleared so a success text from the applicant's import cannot satisfy the check below.
    Dialogs::clearScript();
    w3->Image7Click();
    QVERIFY(Dialogs::shownTexts().contains(QStringLiteral("Importação concluída!")));
    QVERIFY(w3->ENome->isReadOnly());
    QCOMPARE(w3->ENome->text(), w1->ENome->text());
}

void TstImportacao::restoreRoundTripThroughTheCopiesWindow()
{
    const QString nif = QStringLiteral("503000005");
    auto w1 = submete(nif, Tipo::Empresa);
    QVERIFY(w1);
    // Changed after submission, so the copy differs from what was submitted and the restore must
    // bring back this value.
    w1->EDesignacao->setText(QStringLiteral("A versão da cópia"));
    Dialogs::clearScript();
    // Yes asks for a copy on the server.
    Dialogs::setNextAnswer(Dialogs::Answer::Yes);
    w1->Gravacao();
    QCOMPARE(Dialogs::shownTexts().last(), QStringLiteral("Cópia efetuada!"));
    // The values as copied, the reference for the restore.
    const RecordValues copiados = readRecord(w1->componentes());

    auto w2 = janelaComSessao(nif, kSenha);
    paraRelogio(*w2);
    // Stays -1 if the copies window never opened, so the count check below fails.
    int copias = -1;
    Dialogs::setNextAnswer(Dialogs::Answer::Yes); // "Deseja repor do servidor?"
    // Runs when the copies window is shown: its count is read there, and Button1 hands over the
    // selected copy.
    Dialogs::setNextDialogAction([&](QDialog *) {
        copias = w2->FCopias->CLSCopias->recordCount();
        QCOMPARE(w2->FCopias->LTotalRegistos->text(), QStringLiteral("Total de Copias : 1"));
        w2->FCopias->Button1->click();
    });
    w2->Abrir();
    QCOMPARE(copias, 1);
    // Copiau holds the number of the copy that was restored.
    QCOMPARE(w2->Copiau, qint16(1));
    QVERIFY2(Dialogs::shownTexts().contains(QStringLiteral("Reposição concluída!")),
             qPrintable(Dialogs::shownTexts().join('\n')));
    const RecordValues repostos = readRecord(w2->componentes());
    QCOMPARE(diferencasEnviadas(copiados, repostos, TipoCandidatura::E), QStringList());
    // value(2) yields an empty path when the third item is missing, which reads as empty content.
    QCOMPARE(conteudo(repostos.list("ListBox6").items.value(2)),
             conteudo(copiados.list("ListBox6").items.value(2)));
}

void TstImportacao::copiesWindowWithoutCopies()
{
    const QString nif = QStringLiteral("503000006");
    QCOMPARE(registaEntidade(m_servico, nif, QStringLiteral("Sem cópias"), QStringLiteral("N"), kSenha),
             QString());
    m_nifs << nif;
    auto w = janelaComSessao(nif, kSenha);
    // A name set before opening, to show that nothing clears it.
    w->ENome->setText(QStringLiteral("fica"));
    Dialogs::setNextAnswer(Dialogs::Answer::Yes);
    Dialogs::setNextDialogAction([&](QDialog *) {
        QCOMPARE(w->FCopias->LTotalRegistos->text(), QStringLiteral("Total de Copias : 0"));
        w->FCopias->Button1->click(); // nothing to hand over
        QVERIFY(w->FCopias->isVisible());
    });
    w->Abrir();
    // With no copy handed over, no copy number is set.
    QCOMPARE(w->Copiau, qint16(0));
    QCOMPARE(w->ENome->text(), QStringLiteral("fica")); // nothing restored, nothing cleared
}

void TstImportacao::failedImportClearsAndReloads_data()
{
    // Besides the malformed reply, the texts are tags that pick a scripted sequence.
    QTest::addColumn<QByteArray>("falha"); // what replaces the entity row
    // An unterminated element as the import's entity row.
    QTest::newRow("malformed reply") << QByteArray("&lt;r&gt;&lt;nome&gt;sem fim");
    QTest::newRow("prospect with a decimal point") << QByteArray("prospetiva");
    QTest::newRow("participation out of range") << QByteArray("participacao");
}

void TstImportacao::failedImportClearsAndReloads()
{
    QFETCH(QByteArray, falha);
    const QString nif = QStringLiteral("503000007");
    // All rows share the NIF, which is registered once.
    if (!m_nifs.contains(nif)) {
        QCOMPARE(registaEntidade(m_servico, nif, QStringLiteral("Entidade registada"), QStringLiteral("E"),
                                 kSenha),
                 QString());
        m_nifs << nif;
    }
    // The session is opened while the real service still answers.
    auto w = janelaComSessao(nif, kSenha);
    // A scripted service: the entity load answers as the real one would, then the failure.
    ServicoScriptado scriptado; // from now on only this one answers
    ScriptedServer &servidor = scriptado.servidor;
    auto resposta = [](const QByteArray &texto) {
        return ScriptedServer::http(200, "application/soap+xml; charset=utf-8",
                                    ScriptedServer::soap12(ScriptedServer::response(
                                        "urn:UOrvelaData-IOrvelaData", "LeTabelaResponse",
                                        "<return xsi:type=\"xsd:string\">" + texto + "</return>")));
    };
    // The entity row of type E that both the load and the import receive.
    const QByteArray registada = "&lt;r&gt;&lt;tipocandidatura&gt;E&lt;/"
                                 "tipocandidatura&gt;&lt;tipoemprassoc&gt;E&lt;/tipoemprassoc&gt;"
                                 "&lt;designacao&gt;Entidade registada&lt;/designacao&gt;&lt;nif&gt;" +
                                 nif.toLatin1() + "&lt;/nif&gt;&lt;/r&gt;";
    const QByteArray vazia = resposta("");
    // The entity load: entity row, no codes, no shareholders.
    for (const QByteArray &r : {resposta(registada), vazia, vazia})
        servidor.reply(r);
    // These two cases pass the entity row and the codes, and fail further on.
    if (falha == "prospetiva" || falha == "participacao") {
        servidor.reply(resposta(registada)); // the entity row of the import: type E
        servidor.reply(vazia);               // no codes
        if (falha == "participacao") {
            // A shareholder with participation 150, then the empty reply that ends the
            // shareholders and six empty prospect rows.
            servidor.reply(resposta("&lt;r&gt;&lt;nome&gt;Rui&lt;/nome&gt;&lt;participacao&gt;150&lt;/"
                                    "participacao&gt;&lt;/r&gt;"));
            servidor.reply(vazia);
            for (int i = 0; i < 6; ++i)
                servidor.reply(vazia);
        } else {
            servidor.reply(vazia); // no shareholders
            // After an empty shareholder reply, a prospect row whose year value has a decimal
            // point.
            servidor.reply(resposta("&lt;r&gt;&lt;ano&gt;1234.50&lt;/ano&gt;&lt;ano1&gt;1&lt;/"
                                    "ano1&gt;&lt;ano2&gt;2&lt;/ano2&gt;&lt;/r&gt;"));
        }
    } else {
        // The malformed text stands in place of the import's entity row.
        servidor.reply(resposta(falha));
    }
    // Every later request, the reload after the failure, gets an empty reply.
    servidor.setDefaultReply(vazia); // the reload after the failure: nothing more
    // The reload answers the entity row first.
    w->ENome->setText(QStringLiteral("apagado pela falha"));
    w->Image7Click();
    const QStringList vistos = Dialogs::shownTexts();
    // The last shown text is the import error, and the success text never appears.
    QVERIFY2(!vistos.isEmpty() && vistos.last().startsWith(QStringLiteral("Ocorreu um erro ao importar: ")),
             qPrintable(vistos.join('\n')));
    QVERIFY(!vistos.contains(QStringLiteral("Importação concluída!")));
    // The form is cleared, left editable, its bar hidden and login enabled again.
    QCOMPARE(w->ENome->text(), QString()); // cleared
    QVERIFY(!w->ENome->isReadOnly());
    QVERIFY(w->PB->isHidden());
    QVERIFY(w->BInicioSessao->isEnabled());
}

void TstImportacao::unsafeNamesAndFailedDownloads()
{
    const QString nif = QStringLiteral("503000008");
    // Arbitrary credentials: ImportaDocumentos does not need a session.
    auto w = janelaComSessao(QStringLiteral("x"), QStringLiteral("y")); // no session needed for the routine
    w->ENIF->setText(nif);
    m_nifs << nif;
    const QString pasta = w->pastaDocumentos();
    QVERIFY(QDir().mkpath(pasta));
    // The user's own copy of a document that the service will fail to send.
    QFile antigo(pasta + QStringLiteral("/Curriculum Vitae do candidato0.pdf"));
    QVERIFY(antigo.open(QIODevice::WriteOnly));
    antigo.write("a cópia do utilizador");
    antigo.close();

    ServicoScriptado scriptado; // from now on only this one answers
    ScriptedServer &servidor = scriptado.servidor;
    auto linha = [](const QByteArray &nome) {
        return ScriptedServer::http(200, "application/soap+xml; charset=utf-8",
                                    ScriptedServer::soap12(ScriptedServer::response(
                                        "urn:UOrvelaData-IOrvelaData", "LeDocumentosResponse",
                                        "<return xsi:type=\"xsd:string\">&lt;r&gt;&lt;nomeficheiro&gt;" +
                                            nome + "&lt;/nomeficheiro&gt;&lt;/r&gt;</return>")));
    };
    // Four replies in order: a listed name, a 500 for its download, a name leading outside the
    // folder, and an empty list that ends the listing.
    servidor.reply(linha("Curriculum Vitae do candidato0.pdf"));
    servidor.reply(ScriptedServer::http(500, "text/html", "falhou")); // its download
    servidor.reply(linha("../../fora.pdf"));                          // never fetched
    servidor.reply(ScriptedServer::http(
        200, "application/soap+xml; charset=utf-8",
        ScriptedServer::soap12(ScriptedServer::response("urn:UOrvelaData-IOrvelaData", "LeDocumentosResponse",
                                                        "<return xsi:type=\"xsd:string\"></return>"))));
    w->PB->show();
    // The routine reports success although one download failed.
    QVERIFY(w->ImportaDocumentos(w->ListBox6, QStringLiteral("T006")));
    // Four requests in all: the name leading outside the folder gets no download request.
    QCOMPARE(servidor.requests().size(), 4);
    // Only the first name is listed, at its existing path.
    QCOMPARE(w->ListBox6->count(), 1);
    QCOMPARE(w->ListBox6->item(0)->text(), pasta + QStringLiteral("/Curriculum Vitae do candidato0.pdf"));
    QCOMPARE(conteudo(antigo.fileName()), QByteArray("a cópia do utilizador")); // kept
    // Nothing was written outside the NIF's folder.
    QVERIFY(!QFile::exists(QDir(pasta).filePath(QStringLiteral("../../fora.pdf"))));
}

void TstImportacao::downloadWithoutContent_data()
{
    QTest::addColumn<QByteArray>("resposta"); // the reply to the download
    // A SOAP 1.1 DownloadFileCopia reply whose return carries nothing.
    const QByteArray semAnexo = ScriptedServer::soap11(
        ScriptedServer::response("urn:OrvelaIntf-IOrvela", "DownloadFileCopia", "<return/>"));
    QTest::newRow("no attachment") << ScriptedServer::http(200, "text/xml; charset=utf-8", semAnexo);
    // The return refers to an attachment by cid, and the multipart reply sends that attachment
    // empty.
    const QByteArray comAnexo = ScriptedServer::soap11(ScriptedServer::response(
        "urn:OrvelaIntf-IOrvela", "DownloadFileCopia", "<return href=\"cid:doc@test\"/>"));
    QTest::newRow("empty attachment") << ScriptedServer::mimeHttp(comAnexo, "doc@test", QByteArray());
}

void TstImportacao::downloadWithoutContent()
{
    QFETCH(QByteArray, resposta);
    const QString nif = QStringLiteral("503000010");
    auto w = janelaComSessao(QStringLiteral("x"), QStringLiteral("y")); // the restore itself needs none
    w->ENIF->setText(nif);
    // The restore reads NIFT as well as the NIF field.
    w->NIFT = nif;
    // Type S, whose restored document is expected in ListBox1.
    w->PBTipo->setCurrentIndex(int(TipoCandidatura::S));
    m_nifs << nif;
    const QString pasta = w->pastaDocumentos();
    QVERIFY(QDir().mkpath(pasta));
    const QString nome = QStringLiteral("Documento0.pdf");
    QFile antigo(pasta + QLatin1Char('/') + nome);
    QVERIFY(antigo.open(QIODevice::WriteOnly));
    antigo.write("a cópia do utilizador");
    antigo.close();

    ServicoScriptado scriptado; // from now on only this one answers
    ScriptedServer &servidor = scriptado.servidor;
    // Empty entity row, one document name, then the scripted download reply.
    servidor.reply(respostaDados("")); // no entity row
    servidor.reply(
        respostaDados("&lt;r&gt;&lt;nomeficheiro&gt;" + nome.toLatin1() + "&lt;/nomeficheiro&gt;&lt;/r&gt;"));
    servidor.reply(resposta);                    // its download
    servidor.setDefaultReply(respostaDados("")); // nothing more
    Dialogs::clearScript();
    // Restores copy 1.
    w->Repor(1);
    // The download failed: the file stays as it was and the closing message names it.
    QCOMPARE(conteudo(antigo.fileName()), QByteArray("a cópia do utilizador"));
    // Exactly two texts: the success, then the names not transferred after a CRLF.
    QCOMPARE(Dialogs::shownTexts(),
             (QStringList{QStringLiteral("Reposição concluída!"),
                          QStringLiteral("Não foi possível transferir os documentos:\r\n") + nome}));
    QCOMPARE(w->ListBox1->count(), 1); // the list keeps the path
}

void TstImportacao::progressBarAcrossOperations()
{
    const QString nif = QStringLiteral("503000009");
    auto w = submete(nif, Tipo::SemEmpresa);
    QVERIFY(w);
    // Each operation that ends well leaves its bar full, whatever its steps came to.
    QCOMPARE(w->PB->maximum(), 18);
    QCOMPARE(w->PB->value(), 18);
    Dialogs::clearScript();
    Dialogs::setNextAnswer(Dialogs::Answer::Yes); // a server copy
    w->Gravacao();
    QCOMPARE(Dialogs::shownTexts().last(), QStringLiteral("Cópia efetuada!"));
    QCOMPARE(w->PB->maximum(), 23);
    QCOMPARE(w->PB->value(), 23);

    // The import in the same session sets up its own bar: 0 to 29, from 0.
    struct Estado
    {
        int minimo, maximo, valor;
    };
    QList<Estado> estados;
    // A zero-interval timer records the bar each time the event loop runs during the import.
    QTimer observa;
    observa.setInterval(0);
    connect(&observa, &QTimer::timeout, this, [&] {
        estados.append({w->PB->minimum(), w->PB->maximum(), w->PB->value()});
    });
    observa.start();
    Dialogs::clearScript();
    w->Image7Click();
    observa.stop();
    QVERIFY2(Dialogs::shownTexts().contains(QStringLiteral("Importação concluída!")),
             qPrintable(Dialogs::shownTexts().join('\n')));
    const auto primeiro =
        std::find_if(estados.cbegin(), estados.cend(), [](const Estado &e) { return e.maximo == 29; });
    QVERIFY(primeiro != estados.cend());
    QCOMPARE(primeiro->minimo, 0);
    // A value of 1 there, not the 23 left by the copy, shows the import restarted the bar at 0.
    QCOMPARE(primeiro->valor, 1); // the first step from 0
    QCOMPARE(w->PB->minimum(), 0);
    QCOMPARE(w->PB->maximum(), 29);
    QCOMPARE(w->PB->value(), 29);

    // The restore of the copy ends full too.
    Dialogs::clearScript();
    Dialogs::setNextAnswer(Dialogs::Answer::Yes); // "Deseja repor do servidor?"
    Dialogs::setNextDialogAction([&](QDialog *) { w->FCopias->Button1->click(); });
    w->Abrir();
    QVERIFY2(Dialogs::shownTexts().contains(QStringLiteral("Reposição concluída!")),
             qPrintable(Dialogs::shownTexts().join('\n')));
    // The restore's maximum is not fixed; only that it ends full.
    QCOMPARE(w->PB->value(), w->PB->maximum());
}

void TstImportacao::copiesWindowShowsEveryValueWhole()
{
    // The listing needs no session.
    auto w = janelaComSessao(QStringLiteral("x"), QStringLiteral("y"));
    ServicoScriptado scriptado; // from now on only this one answers
    ScriptedServer &servidor = scriptado.servidor;
    // Two copy rows, the first with a long text, so the columns must fit whole values.
    servidor.reply(respostaDados("&lt;r&gt;&lt;id&gt;1&lt;/id&gt;&lt;data&gt;2026-12-13 20:05:06.123456 "
                                 "(cópia do servidor)&lt;/data&gt;&lt;/r&gt;"));
    servidor.reply(respostaDados("&lt;r&gt;&lt;id&gt;2&lt;/id&gt;&lt;data&gt;2026-12-12 09:00:00&lt;/"
                                 "data&gt;&lt;/r&gt;"));
    servidor.setDefaultReply(respostaDados(""));
    TFCopias *janela = w->FCopias;
    // The NIF is set directly, without an entity.
    janela->UNIF = QStringLiteral("503000011");
    bool visto = false;
    Dialogs::setNextDialogAction([&](QDialog *) {
        QCOMPARE(janela->CLSCopias->recordCount(), 2);
        QTableView *grelha = janela->Grid1;
        const QAbstractItemView *vista = grelha; // where the content's width is public
        for (int c = 0; c < grelha->model()->columnCount(); ++c) {
            // Every column at least as wide as its content's and its header's size hints.
            QVERIFY2(grelha->columnWidth(c) >= vista->sizeHintForColumn(c), qPrintable(QString::number(c)));
            QVERIFY(grelha->columnWidth(c) >= grelha->horizontalHeader()->sectionSizeHint(c));
        }
        // And no column runs past the window's edge.
        QTRY_VERIFY(janela->rect().contains(grelha->geometry()));
        QVERIFY(grelha->horizontalHeader()->length() <= grelha->viewport()->width());
        visto = true;
    });
    // Runs the dialog; the scripted action does the checks inside it.
    Dialogs::exec(janela);
    // Proves the action ran, so its checks counted.
    QVERIFY(visto);
}

// A GUI test: the windows need an application object.
QTEST_MAIN(TstImportacao)
#include "tst_importacao.moc"
