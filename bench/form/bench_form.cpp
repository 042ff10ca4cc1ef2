// Whole-form validation of a fully filled type-E form, and Save plus Open of that form.
// Prints the median of several runs; run with QT_QPA_PLATFORM=offscreen or under a display.

#include "FormularioTeste.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Dialogs::setScripted(true);
    QTemporaryDir pasta;
    const ProgramaTeste programa; // no service call while windows are built

    TFVestralOrvela w;
    FormularioTeste::paraRelogio(w);
    w.show();
    QApplication::processEvents();
    FormularioTeste::preencheEmpresa(w, pasta.path());
    // Every attached file exists, so validation looks each one up on disk.
    for (QListWidget *list : {w.ListBox1, w.ListBox2, w.ListBox4, w.ListBox5, w.ListBox6})
        for (int i = 0; i < list->count(); ++i) {
            QFile f(list->item(i)->text());
            if (f.open(QIODevice::WriteOnly)) f.write("%PDF-1.4\n");
        }

    std::vector<double> valida;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        w.Valida();
        valida.push_back(ms(t));
    }
    if (w.ListBox15->count() != 0) std::printf("warning: %d validation entries\n", w.ListBox15->count());

    TFVestralOrvela w2;
    FormularioTeste::paraRelogio(w2);
    std::vector<double> save, open, both;
    const QString fileName = pasta.filePath(QStringLiteral("candidatura.dat"));
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer t;
        t.start();
        Dialogs::setNextFileName(fileName);
        w.Gravacao();
        save.push_back(ms(t));
        t.restart();
        Dialogs::setNextFileName(fileName);
        w2.Abrir();
        open.push_back(ms(t));
        both.push_back(save.back() + open.back());
    }
    if (!Dialogs::shown().isEmpty())
        std::printf("warning: %s\n", qPrintable(Dialogs::shownTexts().join('\n')));

    std::printf("Valida, filled type E: median %.3f ms, max %.3f ms (%zu runs)\n", median(valida),
                *std::max_element(valida.begin(), valida.end()), valida.size());
    std::printf(
        "Gravacao: median %.2f ms; Abrir: median %.2f ms; save plus open: median %.2f ms (%zu runs)\n",
        median(save), median(open), median(both), both.size());
    return 0;
}
