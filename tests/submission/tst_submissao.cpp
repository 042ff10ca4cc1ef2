// The submission and the server copy through the main window: against orvela-service for
// the whole road, against a scripted server for the failures.

#include "Commands.h"
#include "ContasTeste.h"
#include "DataSet.h"
#include "Dialogs.h"
#include "EstadoValidacao.h"
#include "FormularioTeste.h"
#include "IOrvela1.h"
#include "Instrucoes.h"
#include "Recuperacao.h"
#include "ReplyDocument.h"
#include "ScriptedServer.h"
#include "ServicoScriptado.h"
#include "ULogin.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace FormularioTeste;

namespace {

// A NIF with a valid check digit: the validation refuses any other.
const QString kNIF = QStringLiteral("503456780");
// Drives the submission and the server copy through the main window. initTestCase starts a real
// service, points the program's client configuration at it, registers a type E entity and writes
// the document files. Each test then opens a window logged in through scripted dialogs. The
// full-road tests read back what the service stored and compare it with the form. The failure
// tests swap in a scripted server, whose queued replies are consumed in order and whose recorded
// requests show where the work stopped, and dialog texts are collected so each refusal is checked
// by its exact message.
const QString kSenha = QStringLiteral("senha-forte");

// A SOAP 1.2 reply carrying one string. The text goes into the XML as given, so markup in it must
// arrive already escaped.
QByteArray respostaTexto(const QByteArray &operacao, const QByteArray &texto)
{
    return ScriptedServer::http(200, "application/soap+xml; charset=utf-8",
                                ScriptedServer::soap12(ScriptedServer::response(
                                    "urn:UOrvelaData-IOrvelaData", operacao,
                                    "<return xsi:type=\"xsd:string\">" + texto + "</return>")));
}

// A SOAP 1.1 UploadFile reply carrying true or false.
QByteArray respostaUpload(bool ok)
{
    return ScriptedServer::http(
        200, "text/xml; charset=utf-8",
        ScriptedServer::soap11(ScriptedServer::response("urn:OrvelaIntf-IOrvela", "UploadFile",
                                                        QByteArray("<return xsi:type=\"xsd:boolean\">") +
                                                            (ok ? "true" : "false") + "</return>")));
}

// The operations a scripted server was asked for, in order.
QStringList operacoes(const ScriptedServer &s)
{
    QStringList ops;
    for (const RecordedRequest &r : s.requests()) {
        const QByteArray body = r.body;
        for (const char *op :
             {"LeTabela", "InicioSubmissao", "InserirTabela", "UploadFile", "Submeter", "InicioCopia"}) {
            // The leading colon and the following blank or '>' make the match cover the whole
            // element name of the operation. The first listed operation found names the request,
            // and a request naming none is left out.
            if (body.contains(QByteArray(":") + op + " ") || body.contains(QByteArray(":") + op + ">")) {
                ops << QString::fromLatin1(op);
                break;
            }
        }
    }
    return ops;
}

} // namespace

class TstSubmissao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void submissionRoadOfTypeE();
    void errorsFixedThenTwoPresses();
    void refusalsBeforeAnyCall_data();
    void refusalsBeforeAnyCall();
    void earlierSubmissionAnsweredNo();
    void failuresStopEverythingAfter_data();
    void failuresStopEverythingAfter();
    void copiesAreNumbered();
    void copyRefusedForAnotherNIF();

private:
    std::unique_ptr<TFVestralOrvela> janelaComSessao();
    void criaFicheiros() const;

    // Owns the program whose path the client configuration is written to.
    std::unique_ptr<ProgramaTeste> m_programa;
    ServiceFixture m_servico;
    // Holds the document files the forms attach.
    QTemporaryDir m_pasta;
};

void TstSubmissao::initTestCase()
{
    Dialogs::setScripted(true);
    m_programa = std::make_unique<ProgramaTeste>(QString());
    // The service log is shown if the service fails to start.
    QVERIFY2(m_servico.start(), qPrintable(m_servico.log()));
    QVERIFY(m_servico.writeClientConfig(m_programa->path()));
    // An empty result means the entity was registered.
    QCOMPARE(registaEntidade(m_servico, kNIF, QStringLiteral("Luz & Som"), QStringLiteral("E"), kSenha),
             QString());
    criaFicheiros();
}

void TstSubmissao::init()
{
    // Answers left over from a previous test would otherwise be taken by this test's dialogs.
    Dialogs::clearScript();
}

void TstSubmissao::cleanupTestCase()
{
    // The program is released here, before the fixture and folder members go with the test object.
    m_programa.reset();
}

void TstSubmissao::criaFicheiros() const
{
    for (const char *nome :
         {"cc.pdf", "certidão.pdf", "seg social.pdf", "financas.pdf", "cv-maria.pdf", "cv-ana.pdf",
          "cv-rui.pdf", "estatutos.pdf", "cv-1.pdf", "cv-2.pdf", "cv-3.pdf"}) {
        QFile f(m_pasta.filePath(QString::fromUtf8(nome)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each file holds its own name, so downloaded bytes can be told apart.
        f.write(QByteArray("conteúdo de ") + nome);
    }
}

std::unique_ptr<TFVestralOrvela> TstSubmissao::janelaComSessao()
{
    auto w = std::make_unique<TFVestralOrvela>();
    w->versao = QStringLiteral("2.0.0.2");
    paraRelogio(*w);
    // The next dialog, the login form, is filled with the registered NIF and password, then
    // confirmed.
    Dialogs::setNextDialogAction([&w](QDialog *) {
        w->FLogin->EUser->setText(kNIF);
        w->FLogin->EPwd->setText(kSenha);
        w->FLogin->BLoginOK->click();
    });
    Dialogs::setNextAnswer(Dialogs::Answer::No); // no entity load
    w->BInicioSessaoClick();
    // Whatever the login left unused must not answer the test's own dialogs.
    Dialogs::clearScript();
    return w;
}

void TstSubmissao::submissionRoadOfTypeE()
{
    auto w = janelaComSessao();
    QVERIFY(w->cSessaoIniciada);
    preencheEmpresa(*w, m_pasta.path());
    w->ENIF->setText(kNIF);
    w->Valida();
    // On failure, the validation messages of ListBox15 are printed one per line.
    QVERIFY2(w->vPermiteSubmissao == EstadoValidacao::SemErros,
             qPrintable(QStringList([&] {
                            QStringList l;
                            for (int i = 0; i < w->ListBox15->count(); ++i)
                                l << w->ListBox15->item(i)->text();
                            return l;
                        }())
                            .join('\n')));
    // The recovery copy of the form being typed goes with the submission: the service holds it.
    QVERIFY(w->recuperacao()->gravaAgora());
    QVERIFY(QFileInfo::exists(RecuperacaoFormulario::ficheiroCopia()));
    Dialogs::setNextAnswer(Dialogs::Answer::No); // no server copy; the save dialog is cancelled
    w->Image6Click();
    QVERIFY(!QFileInfo::exists(RecuperacaoFormulario::ficheiroCopia()));
    const QStringList vistos = Dialogs::shownTexts();
    QVERIFY2(w->LInfo->text().startsWith(QStringLiteral("Submissão efetuada pelo utilizador: ") + kNIF),
             qPrintable(vistos.join('\n')));
    // The success text is also the last dialog shown.
    QCOMPARE(vistos.last(), w->LInfo->text());
    QVERIFY(vistos.contains(QStringLiteral("Antes de submeter, tem de efetuar uma gravação da informação!")));
    // A finished submission shows a full bar beside its text.
    QCOMPARE(w->PB->maximum(), 18);
    QCOMPARE(w->PB->value(), w->PB->maximum());

    // What the service holds now reads back as the form.
    ReplyDocument d;
    // The last argument is the copy number, as the copy test passes it; 0 here.
    d.LoadFromXML(GetIOrvelaData()->LeTabela(kNIF, QStringLiteral("Entidades"), -1, 0));
    QCOMPARE(d.value("designacao"), w->EDesignacao->text());
    QCOMPARE(d.value("nome"), w->ENome->text());
    // The stored postal code is the two parts joined by a hyphen.
    QCOMPARE(d.value("codigopostal"), w->ECodigoPostal1->text() + '-' + w->ECodigoPostal2->text());
    QCOMPARE(d.value("denominacaosocial"), w->EDesignacaoSocial->text());
    QCOMPARE(d.value("formajuridica").toInt(), w->EFormaJuridica->currentIndex());
    QCOMPARE(d.value("caeprincipal").toInt(), w->CBCAEPrincipal->currentIndex());
    QCOMPARE(d.value("descricaoresumida"), Componentes::memoText(w->MDP));
    // The stored date comes back as year-month-day.
    QCOMPARE(d.value("dataconstituicao"), QStringLiteral("2019-03-14"));
    QCOMPARE(d.value("outra"), w->EAreaEnquadra->text());
    // Table rows are read by their 1-based id and match data set row id - 1.
    for (int id = 1; id <= 2; ++id) {
        d.LoadFromXML(GetIOrvelaData()->LeTabela(kNIF, QStringLiteral("EntidadesCAE"), id, 0));
        QCOMPARE(d.value("cae"), w->DSEntidadesCAE->value(id - 1, QStringLiteral("CAE")).toString());
        d.LoadFromXML(
            GetIOrvelaData()->LeTabela(kNIF, QStringLiteral("EntidadesEstruturaSociataria"), id, 0));
        QCOMPARE(d.value("nome"),
                 w->DSEntidadesEstruturaSociataria->value(id - 1, QStringLiteral("Nome")).toString());
    }
    // There is no third activity-code row: exactly the form's two were sent.
    QVERIFY(GetIOrvelaData()->LeTabela(kNIF, QStringLiteral("EntidadesCAE"), 3, 0).isEmpty());
    d.LoadFromXML(GetIOrvelaData()->LeTabela(kNIF, QStringLiteral("ProspetivaEconomica"), 3, 0));
    // The prospect legend comes back cut to 30 characters, as built.
    QCOMPARE(d.value("descricao"), QStringLiteral("Volume total das vendas e serv"));
    // The documents: the three CVs under their positions, the bytes as sent.
    for (int i = 0; i < 3; ++i) {
        d.LoadFromXML(GetIOrvelaData()->LeDocumentos(kNIF, QStringLiteral("T006"), i));
        const QString nome = d.value("nomeficheiro");
        QCOMPARE(nome, QStringLiteral("Curriculum Vitae do candidato%1.pdf").arg(i));
        QFile local(w->ListBox6->item(i)->text());
        QVERIFY(local.open(QIODevice::ReadOnly));
        // The downloaded bytes must equal the local file's.
        QCOMPARE(GetIOrvela()->DownloadFile(nome, kNIF, QStringLiteral("T006")).data(), local.readAll());
    }
    QVERIFY(GetIOrvelaData()->LeDocumentos(kNIF, QStringLiteral("T003"), 0).isEmpty()); // a company
}

void TstSubmissao::errorsFixedThenTwoPresses()
{
    auto w = janelaComSessao();
    preenchePontual(*w);
    w->ENIF->setText(kNIF);
    w->ENome->clear();
    w->Valida();
    // Clearing the name makes validation fail.
    QCOMPARE(w->vPermiteSubmissao, QString(EstadoValidacao::ComErros));
    w->ENome->setText(QStringLiteral("Maria"));

    // The first press refuses, and validates again: the errors are gone.
    Dialogs::clearScript();
    // The state is ComErros, so the press refuses and validates again.
    w->Image6Click();
    QVERIFY(Dialogs::shownTexts().contains(QStringLiteral(
        "Submissão não efetuada!\r\nAinda existem erros que devem ser corrigidos antes da submissão.")));
    QVERIFY(w->LInfo->text().isEmpty());
    QCOMPARE(w->vPermiteSubmissao, QString(EstadoValidacao::SemErros));

    // The second submits.
    const bool anterior = !GetIOrvelaData()->LeTabela(kNIF, QStringLiteral("Submissao"), -1, 0).isEmpty();
    Dialogs::clearScript();
    if (anterior) Dialogs::setNextAnswer(Dialogs::Answer::Yes); // replace the earlier one
    Dialogs::setNextAnswer(Dialogs::Answer::No);                // no server copy, no file
    w->Image6Click();
    QVERIFY2(w->LInfo->text().startsWith(QStringLiteral("Submissão efetuada pelo utilizador: ") + kNIF),
             qPrintable(Dialogs::shownTexts().join('\n')));
}

void TstSubmissao::refusalsBeforeAnyCall_data()
{
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QString>("nif");
    QTest::addColumn<QString>("mensagem");
    // Each row sets the validation state and the NIF directly, and names the refusal that must be
    // shown.
    QTest::newRow("not validated")
        << "N" << kNIF
        << "Vai ser efetuada uma validação da informação antes da submissão!\r\nCaso não "
           "existam erros efetue a submissão!";
    QTest::newRow("errors")
        << "E" << kNIF
        << "Submissão não efetuada!\r\nAinda existem erros que devem ser corrigidos antes da "
           "submissão.";
    QTest::newRow("clean once, errors since")
        << "S" << kNIF
        << "Submissão não efetuada!\r\nAinda existem erros que devem ser "
           "corrigidos antes da submissão.";
    // A leading blank is enough to differ from the session NIF.
    QTest::newRow("NIF differs by a blank") << "S" << (QStringLiteral(" ") + kNIF)
                                            << "Submissão não efetuada!\r\nO NIF inserido não é igual ao da "
                                               "identidade que iniciou sessão.";
}

void TstSubmissao::refusalsBeforeAnyCall()
{
    QFETCH(QString, estado);
    QFETCH(QString, nif);
    QFETCH(QString, mensagem);
    auto w = janelaComSessao();
    ServicoScriptado scriptado; // from now on only this one answers
    ScriptedServer &servidor = scriptado.servidor;
    // The form: type N, complete but for the NIF mismatch of the last row; "clean once,
    // errors since" leaves a required field empty after the state was set.
    preenchePontual(*w);
    w->ENIF->setText(nif);
    // A required field is emptied after validation passed, and the press must notice.
    if (QByteArray(QTest::currentDataTag()) == "clean once, errors since") w->ENome->clear();
    if (QByteArray(QTest::currentDataTag()) == "NIF differs by a blank") {
        // Validation says so too; the state is forced to see the submission's own check.
        w->vPermiteSubmissao = EstadoValidacao::SemErros;
        runCommand(w.get(), [&] { w->Submeter(); }); // ends with the silent abort
    } else {
        w->vPermiteSubmissao = estado;
        // The press checks the state before any service call.
        w->Image6Click();
    }
    QVERIFY(Dialogs::shownTexts().contains(mensagem));
    QVERIFY(servidor.requests().isEmpty());
}

void TstSubmissao::earlierSubmissionAnsweredNo()
{
    auto w = janelaComSessao();
    ServicoScriptado scriptado; // from now on only this one answers
    ScriptedServer &servidor = scriptado.servidor;
    // The reply text is escaped XML naming the user and time of the earlier submission; the blanks
    // around them are dropped in the question.
    servidor.reply(respostaTexto("LeTabela", "&lt;r&gt;&lt;utilizador&gt; ana &lt;/utilizador&gt;&lt;data&gt;"
                                             "2026-01-02 10:00 &lt;/data&gt;&lt;/r&gt;"));
    preenchePontual(*w);
    w->ENIF->setText(kNIF);
    // Answering No to replacing ends the submission after the lookup.
    Dialogs::setNextAnswer(Dialogs::Answer::No);
    runCommand(w.get(), [&] { w->Submeter(); });
    QCOMPARE(Dialogs::shownTexts(),
             QStringList{QStringLiteral("Já foi efetuada uma submissão por ana em 2026-01-02 10:00\r\nDeseja "
                                        "submeter e substituir?")});
    QCOMPARE(operacoes(servidor), QStringList{"LeTabela"});
}

void TstSubmissao::failuresStopEverythingAfter_data()
{
    QTest::addColumn<QList<QByteArray>>("respostas");
    QTest::addColumn<QStringList>("mensagens");
    QTest::addColumn<QStringList>("pedidos");
    // A reply with empty text, used for each step that must succeed.
    const QByteArray vazio = respostaTexto("R", "");
    // The fourth reply, to the second insert, returns text, which is taken as the error; no
    // request follows it.
    QTest::newRow("refused statement")
        << QList<QByteArray>{vazio, vazio, vazio, respostaTexto("InserirTabela", "Coluna desconhecida")}
        << QStringList{"Ocorreu um erro ao submeter: Coluna desconhecida", "Erro ao submeter!"}
        << QStringList{"LeTabela", "InicioSubmissao", "InserirTabela", "InserirTabela"};
    // An upload answering false gives two messages, the file that failed and then the abort, and
    // Submeter is never asked.
    QTest::newRow("upload answering false")
        << QList<QByteArray>{vazio, vazio, vazio, vazio, respostaUpload(false)}
        << QStringList{"Ocorreu um erro ao submeter: Erro ao gravar: cc.pdf",
                       "Ocorreu um erro ao submeter: Operation aborted", "Erro ao submeter!"}
        << QStringList{"LeTabela", "InicioSubmissao", "InserirTabela", "InserirTabela", "UploadFile"};
    // The closing reply must carry the whole NIF; a partial one is shown as the error.
    QTest::newRow("closing reply without the NIF")
        << QList<QByteArray>{vazio,
                             vazio,
                             vazio,
                             vazio,
                             respostaUpload(true),
                             vazio,
                             respostaTexto("Submeter", "5034567")}
        << QStringList{"Ocorreu um erro ao submeter: 5034567", "Erro ao submeter!"}
        << QStringList{"LeTabela",   "InicioSubmissao", "InserirTabela", "InserirTabela",
                       "UploadFile", "InserirTabela",   "Submeter"};
}

void TstSubmissao::failuresStopEverythingAfter()
{
    QFETCH(QList<QByteArray>, respostas);
    QFETCH(QStringList, mensagens);
    QFETCH(QStringList, pedidos);
    auto w = janelaComSessao();
    ServicoScriptado scriptado; // from now on only this one answers
    ScriptedServer &servidor = scriptado.servidor;
    // Replies are queued in the order the requests must come.
    for (const QByteArray &r : respostas)
        servidor.reply(r);
    // Type S with one document: the identity card.
    preencheSemEmpresa(*w, m_pasta.path());
    w->ENIF->setText(kNIF);
    // Every document list is emptied and both entity kind choices unchecked, so the one file left
    // is cc.pdf.
    w->ListBox2->clear();
    w->ListBox6->clear();
    w->ListBox4->clear();
    w->ListBox5->clear();
    w->RGEmp->setChecked(false);
    w->RGAssoc->setChecked(false);
    w->ListBox1->clear();
    w->ListBox1->addItem(m_pasta.filePath(QStringLiteral("cc.pdf")));
    // The state is forced, so the submission runs without validating.
    w->vPermiteSubmissao = EstadoValidacao::SemErros;
    // Answers No to the server copy question.
    Dialogs::setNextAnswer(Dialogs::Answer::No);
    w->LInfo->clear();
    w->Submeter();
    // The test shows the final message itself when no success text was set, so that message ends
    // the list of shown texts.
    if (w->LInfo->text().isEmpty()) Dialogs::error(w.get(), QStringLiteral("Erro ao submeter!"));
    const QStringList vistos = Dialogs::shownTexts().mid(2); // after the save notice and question
    QCOMPARE(vistos, mensagens);
    // No request follows the failing one.
    QCOMPARE(operacoes(servidor), pedidos);
    QVERIFY(w->LInfo->text().isEmpty());
    // A failed run leaves the bar at 0.
    QCOMPARE(w->PB->value(), 0);
}

void TstSubmissao::copiesAreNumbered()
{
    // The copy's own pieces inside a value travel as typed.
    const QString kTerceira = QStringLiteral("terceira dados_Tmp (v2) Values (2024) values(x) d'Ouro");
    auto w = janelaComSessao();
    preencheSemEmpresa(*w, m_pasta.path());
    w->ENIF->setText(kNIF);
    for (const QString &designacao : {QStringLiteral("primeira"), QStringLiteral("segunda"), kTerceira}) {
        w->EDesignacao->setText(designacao);
        Dialogs::clearScript();
        Dialogs::setNextAnswer(Dialogs::Answer::Yes); // a copy on the server
        // Each pass stores one more copy, under a new designation.
        w->Gravacao();
        QVERIFY2(Dialogs::shownTexts().last() == QStringLiteral("Cópia efetuada!"),
                 qPrintable(Dialogs::shownTexts().join('\n')));
        // A finished copy shows a full bar beside its text.
        QCOMPARE(w->PB->maximum(), 23);
        QCOMPARE(w->PB->value(), w->PB->maximum());
    }
    // The newest is copy 1; the older ones moved on.
    ReplyDocument d;
    const QStringList esperadas{kTerceira, QStringLiteral("segunda"), QStringLiteral("primeira")};
    // Each copy's document is read with its copy number too, and every copy carries the first CV.
    for (int copia = 1; copia <= 3; ++copia) {
        d.LoadFromXML(GetIOrvelaData()->LeTabela(kNIF, QStringLiteral("Entidades"), -1, copia));
        QCOMPARE(d.value("designacao"), esperadas.at(copia - 1));
        d.LoadFromXML(GetIOrvelaData()->LeDocumentosCopia(kNIF, QStringLiteral("T006"), 0, copia));
        QCOMPARE(d.value("nomeficheiro"), QStringLiteral("Curriculum Vitae do candidato0.pdf"));
    }
}

void TstSubmissao::copyRefusedForAnotherNIF()
{
    auto w = janelaComSessao();
    ServicoScriptado scriptado; // from now on only this one answers
    ScriptedServer &servidor = scriptado.servidor;
    preenchePontual(*w);
    // A NIF other than the session's, so the copy must refuse before any request.
    w->ENIF->setText(QStringLiteral("123456789"));
    w->Copia();
    QCOMPARE(Dialogs::shownTexts(),
             QStringList{QStringLiteral("Cópia não efetuada!\r\nO NIF inserido não é igual "
                                        "ao da identidade que iniciou sessão.")});
    QVERIFY(servidor.requests().isEmpty());
}

// Creates the application object the window needs and runs the slots in order.
QTEST_MAIN(TstSubmissao)
#include "tst_submissao.moc"
