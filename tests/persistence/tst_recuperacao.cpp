// The recovery copy of the main window: written after a change, offered back at start after
// a killed process, discarded on No, removed by each clean end, refused when damaged.

#include "CopiaRecuperacao.h"
#include "FormularioTeste.h"
#include "Niveis.h"
#include "Recuperacao.h"
#include "SaveStateHelper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace FormularioTeste;
namespace CR = CopiaRecuperacao;
Q_DECLARE_METATYPE(FormularioTeste::Tipo)

namespace {

QStringList g_avisos;

void guardaAvisos(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg && text.contains(QStringLiteral("cópia de recuperação"))) g_avisos << text;
}

QByteArray le(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool escreve(const QString &fileName, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile f(fileName);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The selectors of a secondary code to add hold no value of the record.
QMap<QString, QString> semSeletores(QMap<QString, QString> m)
{
    for (const char *selector : {"CBCAESecundario", "CBCAESecundarioDesc"})
        m.remove(QLatin1String(selector));
    return m;
}

} // namespace

class TstRecuperacao : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void changeWritesCopyAfterDebounce();
    void backOfficeWritesNoCopy();
    void mirrorsAsSaveWritesThem();
    void killedProcessIsRecovered_data();
    void killedProcessIsRecovered();
    void noDiscards();
    void cleanEndsRemoveCopy_data();
    void cleanEndsRemoveCopy();
    void copyOlderThanCleanEndNotOffered();
    void damagedCopyDiscardedWithMessage_data();
    void damagedCopyDiscardedWithMessage();
    void failedWriteLoggedOnceAndRetried();

private:
    std::unique_ptr<TFVestralOrvela> janela();

    std::unique_ptr<ProgramaTeste> m_programa;
    std::unique_ptr<QTemporaryDir> m_dir;
};

std::unique_ptr<TFVestralOrvela> TstRecuperacao::janela()
{
    auto w = std::make_unique<TFVestralOrvela>();
    paraRelogio(*w);
    return w;
}

void TstRecuperacao::initTestCase()
{
    Dialogs::setScripted(true);
}

void TstRecuperacao::init()
{
    Dialogs::clearScript();
    // A fresh installation for each case: its own program folder, so its own copy.
    m_programa = std::make_unique<ProgramaTeste>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TstRecuperacao::cleanup()
{
    m_dir.reset();
    m_programa.reset();
}

// A change starts the wait; the copy follows within the bounded delay, private to the user,
// and holds the form.
void TstRecuperacao::changeWritesCopyAfterDebounce()
{
    auto w = janela();
    const QString copia = RecuperacaoFormulario::ficheiroCopia();
    QVERIFY(!w->recuperacao()->gravacaoPendente()); // building the window is no change
    w->EDesignacao->setText(QStringLiteral("Oficina"));
    QVERIFY(w->recuperacao()->gravacaoPendente());
    QVERIFY(!QFileInfo::exists(copia));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copia), CR::kAtrasoMaximoMs + 2000);
    QVERIFY(!w->recuperacao()->gravacaoPendente());

    // Owner, group and others as the file system holds them (0600 and 0700).
    constexpr int kDonoGrupoOutros = 0x7077;
    QCOMPARE(int(QFileInfo(copia).permissions() & kDonoGrupoOutros),
             int(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QFileInfo pasta(QFileInfo(copia).absolutePath());
    QCOMPARE(int(pasta.permissions() & kDonoGrupoOutros),
             int(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(pasta.absoluteFilePath().startsWith(m_programa->path()));

    const auto conteudo = CR::desempacota(le(copia));
    QVERIFY(conteudo);
    QCOMPARE(conteudo->designacao, QStringLiteral("Oficina"));
    QVERIFY(conteudo->estado.contains("\"EDesignacao\""));
    QCOMPARE(conteudo->tabelas.size(), 4); // every data set, as the form-state file
    QVERIFY(Dialogs::shown().isEmpty());   // never a message
}

void TstRecuperacao::backOfficeWritesNoCopy()
{
    auto w = janela();
    w->TipoUser = NivelBackOffice;
    w->EDesignacao->setText(QStringLiteral("Lida do servidor"));
    QVERIFY(!w->recuperacao()->gravacaoPendente());
    QVERIFY(!w->recuperacao()->gravaAgora());
    QVERIFY(!QFileInfo::exists(RecuperacaoFormulario::ficheiroCopia()));
}

// The copy computes the mirrors without touching the form; they must be what Save writes.
void TstRecuperacao::mirrorsAsSaveWritesThem()
{
    auto w = janela();
    preenche(*w, Tipo::Empresa, m_dir->path());
    const RecordValues espelhos = espelhosDados(*w);
    QCOMPARE(espelhos.size(), 9);
    w->GravaDados();
    const RecordValues depois = readRecord(w->componentes());
    for (const QString &nome : espelhos.names())
        QCOMPARE(depois.value(nome), espelhos.value(nome));
    QCOMPARE(espelhos.text(QStringLiteral("Memo6Es")).count(QLatin1String("\r\n")), 2); // three CVs
}

void TstRecuperacao::killedProcessIsRecovered_data()
{
    QTest::addColumn<Tipo>("tipo");
    QTest::newRow("E empresa") << Tipo::Empresa;
    QTest::newRow("E associação") << Tipo::Associacao;
    QTest::newRow("S") << Tipo::SemEmpresa;
    QTest::newRow("N") << Tipo::Pontual;
}

// A real process, killed with SIGKILL after its copy was written: the next start asks, names
// the applicant and the time, and Yes brings back every value.
void TstRecuperacao::killedProcessIsRecovered()
{
    QFETCH(Tipo, tipo);
    const QString dados = m_dir->filePath(QStringLiteral("xdg"));
    RecuperacaoFormulario::setPastaDados(dados + QStringLiteral("/Vestral/Orvela"));

    QProcess filho;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dados);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    filho.start(QStringLiteral(RECUPERACAO_FILHO),
                {m_programa->path(), m_dir->path(), QString::number(int(tipo))});
    QVERIFY(filho.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(filho.canReadLine() || filho.waitForReadyRead(100), 30000);
    QCOMPARE(filho.readLine().trimmed(), QByteArray("gravada"));
    filho.kill(); // SIGKILL: no clean end runs
    QVERIFY(filho.waitForFinished());
    QCOMPARE(filho.exitStatus(), QProcess::CrashExit);

    auto referencia = janela();
    preenche(*referencia, tipo, m_dir->path());
    referencia->GravaDados();

    auto w = janela();
    Dialogs::setNextAnswer(Dialogs::Answer::Yes);
    QVERIFY(w->recuperacao()->ofereceNoArranque());
    const QList<Dialogs::Shown> vistos = Dialogs::shown();
    QCOMPARE(vistos.size(), 1);
    QCOMPARE(vistos.first().kind, Dialogs::Shown::Confirm);
    QVERIFY(vistos.first().text.contains(QStringLiteral("Oficina de luz e som")));
    const QDateTime criada = CR::desempacota(le(RecuperacaoFormulario::ficheiroCopia()))->criada;
    QVERIFY(criada >= antes && criada <= QDateTime::currentDateTime());
    QVERIFY(vistos.first().text.contains(criada.toLocalTime().toString(QStringLiteral("hh:mm:ss"))));

    const QStringList diff = diferencas(semSeletores(estado(*referencia)), semSeletores(estado(*w)));
    QVERIFY2(diff.isEmpty(), qPrintable(diff.join(QLatin1Char('\n'))));
    // Still not saved: the copy stays until a clean end.
    QVERIFY(QFileInfo::exists(RecuperacaoFormulario::ficheiroCopia()));
}

void TstRecuperacao::noDiscards()
{
    {
        auto w = janela();
        preenchePontual(*w);
        QVERIFY(w->recuperacao()->gravaAgora());
    }
    auto limpa = janela();
    auto w = janela();
    Dialogs::setNextAnswer(Dialogs::Answer::No);
    QVERIFY(!w->recuperacao()->ofereceNoArranque());
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY(!QFileInfo::exists(RecuperacaoFormulario::ficheiroCopia()));
    QCOMPARE(diferencas(estado(*limpa), estado(*w)), QStringList());

    // Nothing is asked at the next start.
    Dialogs::clearScript();
    QVERIFY(!janela()->recuperacao()->ofereceNoArranque());
    QVERIFY(Dialogs::shown().isEmpty());
}

void TstRecuperacao::cleanEndsRemoveCopy_data()
{
    QTest::addColumn<QString>("fim");
    QTest::addColumn<bool>("removida");
    QTest::newRow("save") << "gravar" << true;
    QTest::newRow("save cancelled") << "gravar cancelado" << false;
    QTest::newRow("new confirmed") << "novo" << true;
    QTest::newRow("new refused") << "novo recusado" << false;
    QTest::newRow("close, saving") << "fechar sim" << true;
    QTest::newRow("close, not saving") << "fechar nao" << true;
}

void TstRecuperacao::cleanEndsRemoveCopy()
{
    QFETCH(QString, fim);
    QFETCH(bool, removida);
    auto w = janela();
    w->show();
    preencheSemEmpresa(*w, m_dir->path());
    QVERIFY(w->recuperacao()->gravaAgora());
    const QString copia = RecuperacaoFormulario::ficheiroCopia();
    QVERIFY(QFileInfo::exists(copia));

    const QString gravado = m_dir->filePath(QStringLiteral("candidatura.dat"));
    if (fim == QLatin1String("gravar")) {
        Dialogs::setNextFileName(gravado);
        QTest::mouseClick(w->Image1, Qt::LeftButton);
    } else if (fim == QLatin1String("gravar cancelado")) {
        QTest::mouseClick(w->Image1, Qt::LeftButton);
    } else if (fim.startsWith(QLatin1String("novo"))) {
        Dialogs::setNextAnswer(fim == QLatin1String("novo") ? Dialogs::Answer::Yes : Dialogs::Answer::No);
        QTest::mouseClick(w->Image3, Qt::LeftButton);
    } else {
        const bool sim = fim == QLatin1String("fechar sim");
        Dialogs::setNextAnswer(sim ? Dialogs::Answer::Yes : Dialogs::Answer::No);
        if (sim) Dialogs::setNextFileName(gravado);
        QVERIFY(w->close());
        QCOMPARE(QFileInfo::exists(gravado), sim);
    }
    QCOMPARE(QFileInfo::exists(copia), !removida);
    // No write left pending: the changes of the end itself (the cleared form, the mirrors)
    // bring no copy back.
    QVERIFY(!w->recuperacao()->gravacaoPendente());
}

// A copy that a clean end has overtaken (another window of the same installation saved
// since) is not offered.
void TstRecuperacao::copyOlderThanCleanEndNotOffered()
{
    auto w = janela();
    preenchePontual(*w);
    QVERIFY(w->recuperacao()->gravaAgora());
    const QString copia = RecuperacaoFormulario::ficheiroCopia();
    const QByteArray antiga = le(copia);
    // The clean end comes strictly later: past the millisecond in which the copy was made.
    const QDateTime copiada = QDateTime::currentDateTimeUtc();
    QTRY_VERIFY(QDateTime::currentDateTimeUtc() > copiada);
    w->recuperacao()->fimLimpo();
    QVERIFY(!QFileInfo::exists(copia));
    QVERIFY(escreve(copia, antiga));

    QVERIFY(!janela()->recuperacao()->ofereceNoArranque());
    QVERIFY(Dialogs::shown().isEmpty());
    QVERIFY(!QFileInfo::exists(copia));
}

void TstRecuperacao::damagedCopyDiscardedWithMessage_data()
{
    QTest::addColumn<QString>("dano");
    QTest::addColumn<bool>("perguntada"); // damage that only the load itself can find
    QTest::newRow("truncated in half") << "metade" << false;
    QTest::newRow("last byte missing") << "ultimo" << false;
    QTest::newRow("one byte changed") << "byte" << false;
    QTest::newRow("empty") << "vazio" << false;
    QTest::newRow("not a copy") << "outro" << false;
    QTest::newRow("form-state text not JSON") << "json" << true;
    QTest::newRow("table unreadable") << "tabela" << true;
}

// Refused whole: a message, the copy removed, the form exactly as a fresh one.
void TstRecuperacao::damagedCopyDiscardedWithMessage()
{
    QFETCH(QString, dano);
    QFETCH(bool, perguntada);
    QByteArray bytes;
    {
        auto w = janela();
        preenche(*w, Tipo::Empresa, m_dir->path());
        QVERIFY(w->recuperacao()->gravaAgora());
        bytes = le(RecuperacaoFormulario::ficheiroCopia());
    }
    if (dano == QLatin1String("metade")) {
        bytes.truncate(bytes.size() / 2);
    } else if (dano == QLatin1String("ultimo")) {
        bytes.chop(1);
    } else if (dano == QLatin1String("byte")) {
        bytes[bytes.size() / 3] = char(bytes.at(bytes.size() / 3) ^ 0x20);
    } else if (dano == QLatin1String("vazio")) {
        bytes.clear();
    } else if (dano == QLatin1String("outro")) {
        bytes = "{\"EDesignacao\":{\"data\":\"x\"}}";
    } else {
        // A well-formed copy whose content the form refuses: the check of the whole comes first.
        CR::Conteudo c = *CR::desempacota(bytes);
        if (dano == QLatin1String("json"))
            c.estado.truncate(c.estado.size() / 2);
        else
            c.tabelas.last().second = c.tabelas.last().second.left(10);
        bytes = CR::empacota(c);
    }
    const QString copia = RecuperacaoFormulario::ficheiroCopia();
    QVERIFY(escreve(copia, bytes));

    auto limpa = janela();
    auto w = janela();
    Dialogs::setNextAnswer(Dialogs::Answer::Yes);
    QVERIFY(!w->recuperacao()->ofereceNoArranque());
    const QList<Dialogs::Shown> vistos = Dialogs::shown();
    QVERIFY2(vistos.size() == (perguntada ? 2 : 1), qPrintable(Dialogs::shownTexts().join(QLatin1Char('|'))));
    QCOMPARE(vistos.last().kind, Dialogs::Shown::Warning);
    QVERIFY(vistos.last().text.contains(QStringLiteral("danificada")));
    QVERIFY(!QFileInfo::exists(copia));
    QCOMPARE(diferencas(estado(*limpa), estado(*w)), QStringList());
}

// A copy that cannot be written: one line on standard error, no message, and a new try at
// the next change, which succeeds once the way is clear.
void TstRecuperacao::failedWriteLoggedOnceAndRetried()
{
    auto w = janela();
    const QString copia = RecuperacaoFormulario::ficheiroCopia();
    QVERIFY(QDir().mkpath(copia)); // a folder where the file should be
    g_avisos.clear();
    const QtMessageHandler anterior = qInstallMessageHandler(guardaAvisos);
    QVERIFY(!w->recuperacao()->gravaAgora());
    w->ENome->setText(QStringLiteral("Outra"));
    QTRY_VERIFY_WITH_TIMEOUT(!w->recuperacao()->gravacaoPendente(), CR::kAtrasoMaximoMs + 2000);
    const QStringList avisos = g_avisos;
    QVERIFY(QDir(copia).removeRecursively());
    w->ENome->setText(QStringLiteral("Mais outra"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(copia).isFile(), CR::kAtrasoMaximoMs + 2000);
    qInstallMessageHandler(anterior);
    QCOMPARE(avisos.size(), 1);
    QVERIFY(Dialogs::shown().isEmpty());
}

QTEST_MAIN(TstRecuperacao)
#include "tst_recuperacao.moc"
