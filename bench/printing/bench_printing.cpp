// The type E printout of a full form: reading the window, preparing the layout, laying out
// every page and writing the PDF file. Prints the median of several runs.
//
//   bench_printing [runs]     (QT_QPA_PLATFORM=offscreen without a display)

#include "FormularioTeste.h"
#include "ImpressaoJanela.h"
#include "Paginacao.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 21;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));

    ProgramaTeste programa;
    Dialogs::setScripted(true);
    QTemporaryDir dir;
    TFVestralOrvela w;
    FormularioTeste::paraRelogio(w);
    FormularioTeste::preenche(w, FormularioTeste::Tipo::Empresa, dir.path());
    const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));

    // The logos are drawn for every preview; they are counted in, as the command draws them.
    QList<qint64> tempos;
    qint64 primeira = 0;
    int paginas = 0;
    for (int i = 0; i < runs + 1; ++i) {
        QElapsedTimer t;
        t.start();
        const auto pedido =
            Impressao::pedidoImpressao(readRecord(w.componentes()), Impressao::itensCombos(w.componentes()));
        const auto compostas = Impressao::compoe(Impressao::prepara(*pedido));
        if (!Impressao::escrevePdf(pdf, compostas, Impressao::imagensLogotipos())) return 1;
        const qint64 ns = t.nsecsElapsed();
        paginas = int(compostas.size());
        if (i == 0)
            primeira = ns; // the first run loads the fonts: reported apart
        else
            tempos << ns;
    }
    std::sort(tempos.begin(), tempos.end());
    std::printf(
        "type E printout to PDF, %d pages, %d runs: median %.1f ms (min %.1f, max %.1f); first run %.1f ms\n",
        paginas, runs, tempos.at(tempos.size() / 2) / 1e6, tempos.first() / 1e6, tempos.last() / 1e6,
        primeira / 1e6);
    return 0;
}
