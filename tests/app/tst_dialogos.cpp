// Where the file dialogs open: the user's documents folder, then the folder last used for the
// same kind of file, remembered between runs; the real dialog and the scripted one alike.

#include "Dialogs.h"
#include "ProgramaTeste.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TstDialogos : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void abreNosDocumentosDepoisNaUltimaPasta();
    void pastaDesaparecidaVoltaAosDocumentos();
    void semPastaDeDocumentosAbreNaCasa();
    void comandosDaJanelaLembramPorTipo();

private:
    QString documentos() const { return m_casa.filePath(QStringLiteral("Documents")); }
    QString memoria() const { return m_casa.filePath(QStringLiteral("pastas.ini")); }
    // Answers the next real file dialog: notes the folder it opened in, then chooses
    // `ficheiro` (or cancels when it is empty).
    void responde(const QString &ficheiro);

    QTemporaryDir m_casa;
    QTemporaryDir m_outra;
    QString m_pastaVista;
};

void TstDialogos::initTestCase()
{
    QVERIFY(m_casa.isValid() && m_outra.isValid());
    // The user's folders of this test, never the real ones.
    qputenv("HOME", QFile::encodeName(m_casa.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_casa.filePath(QStringLiteral(".config"))));
    QVERIFY(QDir().mkpath(documentos()));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documentos());
    QFile(m_outra.filePath(QStringLiteral("candidatura.dat"))).open(QIODevice::WriteOnly);
    Dialogs::setFolderMemoryFile(memoria());
}

void TstDialogos::init()
{
    QFile::remove(memoria());
    Dialogs::setScripted(false);
    Dialogs::clearScript();
    QDir().mkpath(documentos());
    m_pastaVista.clear();
}

void TstDialogos::cleanupTestCase()
{
    Dialogs::setFolderMemoryFile(QString());
}

void TstDialogos::responde(const QString &ficheiro)
{
    auto tenta = std::make_shared<std::function<void(int)>>();
    // The pending timer holds the attempt; the attempt itself only a weak reference, so that
    // nothing is left behind once it is done.
    *tenta = [this, ficheiro, fraco = std::weak_ptr(tenta)](int restam) {
        auto *dialogo = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialogo) {
            if (restam > 0)
                QTimer::singleShot(50, [proxima = fraco.lock(), restam] { (*proxima)(restam - 1); });
            return;
        }
        m_pastaVista = dialogo->directory().absolutePath();
        if (ficheiro.isEmpty()) {
            dialogo->reject();
            return;
        }
        dialogo->selectFile(ficheiro);
        static_cast<QDialog *>(dialogo)->accept(); // the file dialog's own, through QDialog
    };
    QTimer::singleShot(0, [tenta] { (*tenta)(100); });
}

void TstDialogos::abreNosDocumentosDepoisNaUltimaPasta()
{
    const QString escolhido = m_outra.filePath(QStringLiteral("candidatura.dat"));
    const QString filtro = QStringLiteral("Data (*.dat)");

    // The first time: the documents folder, not the working folder.
    QVERIFY(QDir::currentPath() != documentos());
    responde(escolhido);
    QCOMPARE(Dialogs::openFileName(nullptr, QStringLiteral("Abrir"), filtro, QStringLiteral(".dat"),
                                   Dialogs::kFicheirosFormulario),
             escolhido);
    QCOMPARE(m_pastaVista, documentos());

    // The same kind of file, from either dialog: where the last one was chosen.
    responde(QString());
    QCOMPARE(Dialogs::saveFileName(nullptr, QStringLiteral("Gravar"), filtro, QStringLiteral(".dat"),
                                   Dialogs::kFicheirosFormulario),
             QString());
    QCOMPARE(m_pastaVista, m_outra.path());
    // A cancelled dialog forgets nothing.
    QCOMPARE(Dialogs::startFolder(Dialogs::kFicheirosFormulario), m_outra.path());

    // Another kind keeps its own folder.
    responde(QString());
    Dialogs::openFileName(nullptr, QStringLiteral("Selecionar ficheiro"), QString(), QString(),
                          Dialogs::kFicheirosDocumentos);
    QCOMPARE(m_pastaVista, documentos());

    // Remembered in the settings file, so the next run finds it.
    QCOMPARE(QSettings(memoria(), QSettings::IniFormat).value(QStringLiteral("pastas/formulario")).toString(),
             m_outra.path());
}

void TstDialogos::pastaDesaparecidaVoltaAosDocumentos()
{
    {
        QSettings memoriaAntiga(memoria(), QSettings::IniFormat);
        memoriaAntiga.setValue(QStringLiteral("pastas/pdf"), m_casa.filePath(QStringLiteral("apagada")));
        memoriaAntiga.setValue(QStringLiteral("pastas/documentos"), m_outra.path());
    }
    QCOMPARE(Dialogs::startFolder(Dialogs::kFicheirosPdf), documentos());
    QCOMPARE(Dialogs::startFolder(Dialogs::kFicheirosDocumentos), m_outra.path());
}

void TstDialogos::semPastaDeDocumentosAbreNaCasa()
{
    QVERIFY(QDir(documentos()).removeRecursively());
    QCOMPARE(Dialogs::startFolder(Dialogs::kFicheirosFormulario), QDir::homePath());
    QCOMPARE(QDir::homePath(), m_casa.path());
}

// Save and Open share the form files' folder; attaching a document has its own. Scripted
// dialogs record where they would have opened.
void TstDialogos::comandosDaJanelaLembramPorTipo()
{
    ProgramaTeste programa;
    Dialogs::setScripted(true);
    TFVestralOrvela w;
    const QString gravado = m_outra.filePath(QStringLiteral("gravado.dat"));
    Dialogs::setNextFileName(gravado);
    QTest::mouseClick(w.Image1, Qt::LeftButton); // Gravar
    QVERIFY(QFile::exists(gravado));
    QTest::mouseClick(w.Image2, Qt::LeftButton); // Abrir, cancelled
    w.InsereFicheiroLista(w.ListBox1, 1);        // a document, cancelled
    QCOMPARE(Dialogs::fileDialogFolders(), (QStringList{documentos(), m_outra.path(), documentos()}));
    Dialogs::setScripted(false);
}

QTEST_MAIN(TstDialogos)
#include "tst_dialogos.moc"
