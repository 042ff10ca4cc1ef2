// Writing the recovery copy of a fully filled type-E form, as the debounce does on the
// window's thread: reading the record, packing it with its tables, writing it atomically.
// Prints the median and the 90th percentile of 200 writes; run with QT_QPA_PLATFORM=offscreen
// or under a display.

#include "FormularioTeste.h"
#include "Recuperacao.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
double percentil(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Dialogs::setScripted(true);
    QTemporaryDir pasta;
    const ProgramaTeste programa; // its own data folder, no service call

    TFVestralOrvela w;
    FormularioTeste::paraRelogio(w);
    w.show();
    QApplication::processEvents();
    FormularioTeste::preencheEmpresa(w, pasta.path());

    std::vector<double> tempos;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        if (!w.recuperacao()->gravaAgora()) {
            std::puts("the copy could not be written");
            return 1;
        }
        tempos.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("recovery copy of a full type E form (%lld bytes): median %.3f ms, p90 %.3f ms\n",
                QFileInfo(RecuperacaoFormulario::ficheiroCopia()).size(), percentil(tempos, 0.5),
                percentil(tempos, 0.9));
    return 0;
}
