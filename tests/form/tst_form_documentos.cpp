// The document attachment lists and the document folder, on the real main window.

#include "Documentos.h"
#include "FormularioTeste.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace FormularioTeste;

// Receives what would go to the desktop's file manager.
class Recetor : public QObject
{
    Q_OBJECT
public:
    // Each URL handed over, in order of arrival. documentFolder expects exactly one.
    QList<QUrl> urls;
public slots:
    // The name of this slot must match the "abre" string given to QDesktopServices::setUrlHandler.
    void abre(const QUrl &url) { urls << url; }
};

class TstFormDocumentos : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void sizeLimit_data();
    void sizeLimit();
    void fullLimitedListAsksNothing();
    void duplicates_data();
    void duplicates();
    void removal_data();
    void removal();
    void fileSize();
    void dialogFilter_data();
    void dialogFilter();
    void documentFolder_data();
    void documentFolder();

private:
    // Each window is stopped and set to type 0 with RGEmp checked, the same company layout
    // preencheEmpresa uses.
    std::unique_ptr<TFVestralOrvela> janela();
    QString ficheiro(const QString &nome, qint64 tamanho);
    QPushButton *botaoSeleciona(TFVestralOrvela &w, QListWidget *lista);
    QPushButton *botaoRemove(TFVestralOrvela &w, QListWidget *lista);

    // One folder for the whole run. sizeLimit names its files by size, so rows of the same size
    // rewrite the same file.
    QTemporaryDir m_dir;
    std::unique_ptr<ProgramaTeste> m_programa;
};

std::unique_ptr<TFVestralOrvela> TstFormDocumentos::janela()
{
    auto w = std::make_unique<TFVestralOrvela>();
    paraRelogio(*w);
    w->PBTipo->setCurrentIndex(0);
    w->RGEmp->setChecked(true);
    return w;
}

// A sparse file of the given size: no disk space is used for the large ones.
QString TstFormDocumentos::ficheiro(const QString &nome, qint64 tamanho)
{
    const QString path = m_dir.filePath(nome);
    QFile f(path);
    // resize grows the file to the given size. On any failure the result is an empty path, which
    // sizeLimit rejects with QVERIFY.
    if (!f.open(QIODevice::WriteOnly) || !f.resize(tamanho)) return QString();
    return path;
}

QPushButton *TstFormDocumentos::botaoSeleciona(TFVestralOrvela &w, QListWidget *lista)
{
    // mid(7) drops "ListBox", so "ListBox6" finds the button "BS6".
    return w.findChild<QPushButton *>(QStringLiteral("BS") + lista->objectName().mid(7));
}

QPushButton *TstFormDocumentos::botaoRemove(TFVestralOrvela &w, QListWidget *lista)
{
    // For example, "ListBox6" finds the button "BR6".
    return w.findChild<QPushButton *>(QStringLiteral("BR") + lista->objectName().mid(7));
}

void TstFormDocumentos::initTestCase()
{
    m_programa = std::make_unique<ProgramaTeste>();
    QVERIFY(m_dir.isValid());
    // Scripted dialogs return the queued file names and record their messages instead of showing
    // them.
    Dialogs::setScripted(true);
}

void TstFormDocumentos::init()
{
    // Each test starts with no queued names and no recorded messages.
    Dialogs::clearScript();
}

void TstFormDocumentos::sizeLimit_data()
{
    QTest::addColumn<QString>("lista");
    QTest::addColumn<qint64>("tamanho");
    QTest::addColumn<bool>("aceite");
    // 12582912 is 12 × 1024 × 1024, the largest size accepted. One more byte is refused. A size of
    // -1 means no file is created.
    for (const char *lista : {"ListBox1", "ListBox2", "ListBox6"}) {
        QTest::addRow("%s, empty file", lista) << lista << qint64(0) << true;
        QTest::addRow("%s, 12582912 bytes", lista) << lista << qint64(12582912) << true;
        QTest::addRow("%s, 12582913 bytes", lista) << lista << qint64(12582913) << false;
        QTest::addRow("%s, missing file", lista) << lista << qint64(-1) << true;
    }
}

// At most 12 MiB: a refusal shows one message and adds nothing; the silent abort adds no
// second message.
void TstFormDocumentos::sizeLimit()
{
    QFETCH(QString, lista);
    QFETCH(qint64, tamanho);
    QFETCH(bool, aceite);
    auto w = janela();
    auto *list = w->findChild<QListWidget *>(lista);
    QVERIFY(list);
    // A size below zero gives a path inside the folder that is never written.
    const QString path = tamanho < 0 ? m_dir.filePath(QStringLiteral("nao-existe.pdf"))
                                     : ficheiro(QStringLiteral("doc-%1.pdf").arg(tamanho), tamanho);
    QVERIFY(!path.isEmpty());

    Dialogs::setNextFileName(path);
    QTest::mouseClick(botaoSeleciona(*w, list), Qt::LeftButton);
    if (aceite) {
        // When a file is accepted there is no message, the path is the only item, and it becomes
        // the current, selected row.
        QVERIFY(Dialogs::shown().isEmpty());
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), path);
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(list->item(0)->isSelected());
    } else {
        // Exactly one message, of kind Information.
        QCOMPARE(Dialogs::shownTexts(), QStringList{QStringLiteral("Ficheiro demasiado grande!")});
        QCOMPARE(Dialogs::shown().first().kind, Dialogs::Shown::Information);
        QCOMPARE(list->count(), 0);
    }
}

// A list of one file that holds a file opens no dialog and says nothing.
void TstFormDocumentos::fullLimitedListAsksNothing()
{
    auto w = janela();
    Dialogs::setNextFileName(QStringLiteral("/docs/primeiro.pdf"));
    QTest::mouseClick(w->BS1, Qt::LeftButton);
    Dialogs::setNextFileName(QStringLiteral("/docs/segundo.pdf"));
    QTest::mouseClick(w->BS1, Qt::LeftButton);
    QCOMPARE(w->ListBox1->count(), 1);
    QCOMPARE(w->ListBox1->item(0)->text(), QStringLiteral("/docs/primeiro.pdf"));
    QVERIFY(Dialogs::shown().isEmpty());
    // The second name is still queued: the second click never opened the dialog, since BS1's list
    // already held one file.
    QCOMPARE(Dialogs::openFileName(nullptr, QString(), QString()), QStringLiteral("/docs/segundo.pdf"));

    // Cancelling the dialog adds nothing.
    QTest::mouseClick(w->BS6, Qt::LeftButton);
    // No name is queued for this click, and ListBox6 stays empty.
    QCOMPARE(w->ListBox6->count(), 0);
    QVERIFY(Dialogs::shown().isEmpty());
}

void TstFormDocumentos::duplicates_data()
{
    QTest::addColumn<QStringList>("caminhos");
    QTest::addColumn<QStringList>("lista");
    QTest::addColumn<int>("mensagens");
    // Paths are compared exactly and with case: "/cv/A.pdf" and "/cv/a.pd" both count as new
    // files.
    QTest::newRow("same CV twice") << QStringList{"/cv/a.pdf", "/cv/a.pdf"} << QStringList{"/cv/a.pdf"} << 1;
    QTest::newRow("other letter case")
        << QStringList{"/cv/a.pdf", "/cv/A.pdf"} << QStringList{"/cv/a.pdf", "/cv/A.pdf"} << 0;
    QTest::newRow("duplicate of the first of three")
        << QStringList{"/cv/a.pdf", "/cv/b.pdf", "/cv/c.pdf", "/cv/a.pdf"}
        << QStringList{"/cv/a.pdf", "/cv/b.pdf", "/cv/c.pdf"} << 1;
    QTest::newRow("prefix is not a duplicate")
        << QStringList{"/cv/a.pdf", "/cv/a.pd"} << QStringList{"/cv/a.pdf", "/cv/a.pd"} << 0;
}

void TstFormDocumentos::duplicates()
{
    QFETCH(QStringList, caminhos);
    QFETCH(QStringList, lista);
    QFETCH(int, mensagens);
    auto w = janela();
    for (const QString &c : caminhos) {
        Dialogs::setNextFileName(c);
        QTest::mouseClick(w->BS6, Qt::LeftButton);
    }
    QStringList items;
    for (int i = 0; i < w->ListBox6->count(); ++i)
        items << w->ListBox6->item(i)->text();
    QCOMPARE(items, lista);
    // The current row ends on the last item even after a refused duplicate. For example,
    // "duplicate of the first of three" ends on row 2.
    QCOMPARE(w->ListBox6->currentRow(), lista.size() - 1);
    QCOMPARE(
        Dialogs::shownTexts(),
        QStringList(QList<QString>(mensagens, QStringLiteral("Este ficheiro já se encontra na lista!"))));
}

void TstFormDocumentos::removal_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("selecionado"); // -1: none
    QTest::addColumn<QStringList>("resta");
    QTest::addColumn<int>("atual");
    // The last remaining item becomes current. Removing row 1 or row 0 of three leaves two items,
    // so row 1 is current. With nothing selected nothing is removed, and row 2 is current.
    QTest::newRow("middle of three") << 3 << 1 << QStringList{"/cv/0.pdf", "/cv/2.pdf"} << 1;
    QTest::newRow("first of three") << 3 << 0 << QStringList{"/cv/1.pdf", "/cv/2.pdf"} << 1;
    QTest::newRow("nothing selected") << 3 << -1 << QStringList{"/cv/0.pdf", "/cv/1.pdf", "/cv/2.pdf"} << 2;
    QTest::newRow("the only one") << 1 << 0 << QStringList() << -1;
    QTest::newRow("empty list") << 0 << -1 << QStringList() << -1;
}

// The file on disk is not touched; the last remaining item becomes selected.
void TstFormDocumentos::removal()
{
    QFETCH(int, n);
    QFETCH(int, selecionado);
    QFETCH(QStringList, resta);
    QFETCH(int, atual);
    auto w = janela();
    w->show();
    w->activateWindow();
    // The window must be shown and active for the focus check at the end to hold.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    for (int i = 0; i < n; ++i)
        w->ListBox6->addItem(QStringLiteral("/cv/%1.pdf").arg(i));
    if (selecionado >= 0)
        w->ListBox6->setCurrentRow(selecionado);
    else
        w->ListBox6->clearSelection();
    w->TBDoc->activate();

    QTest::mouseClick(w->BR6, Qt::LeftButton);
    QStringList items;
    for (int i = 0; i < w->ListBox6->count(); ++i)
        items << w->ListBox6->item(i)->text();
    QCOMPARE(items, resta);
    QCOMPARE(w->ListBox6->currentRow(), atual);
    if (atual >= 0) QVERIFY(w->ListBox6->item(atual)->isSelected());
    // QTRY polls, because the focus change may arrive through pending events.
    QTRY_COMPARE(QApplication::focusWidget(), w->ListBox6);
    QVERIFY(Dialogs::shown().isEmpty());
}

void TstFormDocumentos::fileSize()
{
    QCOMPARE(TFVestralOrvela::FileSize(m_dir.filePath(QStringLiteral("nada"))), qint64(-1));
    QCOMPARE(TFVestralOrvela::FileSize(ficheiro(QStringLiteral("vazio"), 0)), qint64(0));
    // 5000000000 is beyond the 32-bit range, so this checks that FileSize returns the full 64-bit
    // size. The sparse file takes no disk space.
    QCOMPARE(TFVestralOrvela::FileSize(ficheiro(QStringLiteral("grande"), 5000000000)), qint64(5000000000));
}

void TstFormDocumentos::dialogFilter_data()
{
    QTest::addColumn<QString>("configurado");
    QTest::addColumn<QString>("qt");
    // Pairs are separated by '|', and the ';' between patterns becomes a space. Pairs are joined
    // with ";;". A pattern with no description serves as its own description, and a blank setting
    // means every file.
    QTest::newRow("none: every file") << QString() << QString();
    QTest::newRow("blank") << "  " << QString();
    QTest::newRow("one pair") << "PDF|*.pdf"
                              << "PDF (*.pdf)";
    QTest::newRow("several patterns") << "Documentos|*.pdf;*.doc;*.docx"
                                      << "Documentos (*.pdf *.doc *.docx)";
    QTest::newRow("several pairs") << "Documentos (pdf, doc)|*.pdf;*.doc|Imagens|*.jpg;*.png"
                                   << "Documentos (pdf, doc) (*.pdf *.doc);;Imagens (*.jpg *.png)";
    QTest::newRow("pattern without description") << "*.pdf"
                                                 << "*.pdf (*.pdf)";
}

void TstFormDocumentos::dialogFilter()
{
    QFETCH(QString, configurado);
    QFETCH(QString, qt);
    QCOMPARE(filtroDialogo(configurado), qt);
}

void TstFormDocumentos::documentFolder_data()
{
    QTest::addColumn<QString>("nif");
    QTest::addColumn<QString>("pasta");
    QTest::newRow("NIF") << "123456789"
                         << "123456789";
    QTest::newRow("empty NIF: the Orvela folder") << QString() << QString();
    // Each '/' becomes '_' and a bare ".." becomes "_", so the NIF cannot lead out of the Orvela
    // folder. For example, "../../x" becomes ".._.._x". An empty NIF leaves the Orvela folder
    // itself.
    QTest::newRow("no way out of the folder") << "../../x"
                                              << ".._.._x";
    QTest::newRow("parent name") << ".."
                                 << "_";
}

// "Abrir pasta" hands the documents folder + Orvela + the form NIF to the file manager.
void TstFormDocumentos::documentFolder()
{
    QFETCH(QString, nif);
    QFETCH(QString, pasta);
    auto w = janela();
    w->ENIF->setText(nif);
    const QString esperado = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                             QStringLiteral("/Orvela/") + pasta;
    QCOMPARE(w->pastaDocumentos(), esperado);

    Recetor recetor;
    // While the handler is set, file: URLs go to recetor instead of the desktop. It is unset
    // before the comparison, so a failing check does not leave it in place.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recetor, "abre");
    QTest::mouseClick(w->Image5a, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(recetor.urls, QList<QUrl>{QUrl::fromLocalFile(esperado)});
    QVERIFY(Dialogs::shown().isEmpty());
}

QTEST_MAIN(TstFormDocumentos)
#include "tst_form_documentos.moc"
