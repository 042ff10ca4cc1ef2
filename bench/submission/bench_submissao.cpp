// A whole type E submission through the main window (20 activity codes, 20 shareholders, six
// documents of 1 MiB) against orvela-service on this machine, end to end; and building all
// the statements of that form. Medians of several runs.
#include "ContasTeste.h"
#include "Dialogs.h"
#include "FormularioTeste.h"
#include "Instrucoes.h"
#include "Niveis.h"
#include "ULogin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace FormularioTeste;

namespace {
double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Dialogs::setScripted(true);
    const ProgramaTeste programa{QString()};
    ServiceFixture servico;
    if (!servico.start() || !servico.writeClientConfig(programa.path())) return 1;
    const QString nif = QStringLiteral("503456789"), senha = QStringLiteral("senha-forte");
    if (!registaEntidade(servico, nif, QStringLiteral("Luz & Som"), QStringLiteral("E"), senha).isEmpty()) return 1;

    QTemporaryDir pasta;
    QByteArray mega(1 << 20, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(mega.data()), mega.size() / 4);
    QStringList ficheiros;
    for (const char *nome : {"cc.pdf", "certidão.pdf", "seg social.pdf", "financas.pdf", "cv-maria.pdf", "cv-ana.pdf"}) {
        QFile f(pasta.filePath(QString::fromUtf8(nome)));
        f.open(QIODevice::WriteOnly);
        f.write(mega);
        ficheiros << f.fileName();
    }

    TFVestralOrvela w;
    w.versao = QStringLiteral("2.0.0.2");
    paraRelogio(w);
    Dialogs::setNextDialogAction([&](QDialog *) {
        w.FLogin->EUser->setText(nif);
        w.FLogin->EPwd->setText(senha);
        w.FLogin->BLoginOK->click();
    });
    Dialogs::setNextAnswer(Dialogs::Answer::No);
    w.BInicioSessaoClick();
    preencheEmpresa(w, pasta.path());
    w.ENIF->setText(nif);
    for (int i = 10; w.DSEntidadesCAE->recordCount() < 20; i += 7) {
        w.CBCAESecundario->setCurrentIndex(i);
        w.BtAEntidadesCAEClick();
    }
    w.DSEntidadesEstruturaSociataria->clearRows();
    for (int i = 0; i < 20; ++i)
        w.DSEntidadesEstruturaSociataria->appendRow(
            {QVariant(), QStringLiteral("Sócio %1").arg(i), 5.0, QStringLiteral("Sócio"), QStringLiteral("123456789")});
    for (QListWidget *l : {w.ListBox1, w.ListBox2, w.ListBox4, w.ListBox5, w.ListBox6})
        l->clear();
    w.ListBox1->addItem(ficheiros[0]);
    w.ListBox2->addItem(ficheiros[1]);
    w.ListBox4->addItem(ficheiros[2]);
    w.ListBox5->addItem(ficheiros[3]);
    w.ListBox6->addItems({ficheiros[4], ficheiros[5]});

    std::vector<double> construir;
    const RecordValues valores = readRecord(w.componentes());
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        const QStringList todas = todasInstrucoes(TipoCandidatura::E, valores, nif, Familia::Submissao);
        construir.push_back(t.nsecsElapsed() / 1e6);
        if (todas.size() != 4 + 1 + 20 + 20 + 6) return 1;
    }

    std::vector<double> submeter;
    for (int i = 0; i < 7; ++i) {
        Dialogs::clearScript();
        if (i > 0) Dialogs::setNextAnswer(Dialogs::Answer::Yes); // replace the earlier submission
        Dialogs::setNextAnswer(Dialogs::Answer::No);              // no server copy; no file
        w.LInfo->clear();
        QElapsedTimer t;
        t.start();
        w.Submeter();
        submeter.push_back(t.nsecsElapsed() / 1e6);
        if (w.LInfo->text().isEmpty()) {
            std::fprintf(stderr, "submission failed: %s\n", qPrintable(Dialogs::shownTexts().join(" | ")));
            return 1;
        }
    }
    // The same application imported back into a fresh window with its six documents.
    std::vector<double> importar;
    for (int i = 0; i < 7; ++i) {
        TFVestralOrvela w2;
        w2.versao = QStringLiteral("2.0.0.2");
        paraRelogio(w2);
        Dialogs::clearScript();
        Dialogs::setNextDialogAction([&](QDialog *) {
            w2.FLogin->EUser->setText(nif);
            w2.FLogin->EPwd->setText(senha);
            w2.FLogin->BLoginOK->click();
        });
        Dialogs::setNextAnswer(Dialogs::Answer::No);
        w2.BInicioSessaoClick();
        Dialogs::clearScript();
        QElapsedTimer t;
        t.start();
        w2.Image7Click();
        importar.push_back(t.nsecsElapsed() / 1e6);
        if (!Dialogs::shownTexts().contains(QStringLiteral("Importação concluída!")) || w2.ListBox6->count() != 2) {
            std::fprintf(stderr, "import failed: %s\n", qPrintable(Dialogs::shownTexts().join(" | ")));
            return 1;
        }
    }
    std::printf("import of that application with its six documents: median %.1f ms, min %.1f ms (7 runs)\n",
                mediana(importar), *std::min_element(importar.begin(), importar.end()));
    std::printf("building all statements of a full type E form: median %.3f ms (200 runs)\n", mediana(construir));
    std::printf("type E submission, 20 codes, 20 shareholders, six 1 MiB documents: median %.1f ms, "
                "min %.1f ms (7 runs)\n",
                mediana(submeter), *std::min_element(submeter.begin(), submeter.end()));
    return 0;
}
