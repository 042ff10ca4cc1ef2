// Building and showing the main window, and one clear operation.
// Prints the median of several runs; run with QT_QPA_PLATFORM=offscreen or under a display.

#include "Endpoints.h"
#include "UVestralOrvela.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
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
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The clear operation asks the service for its configuration; here the connection is
    // refused at once, and that call is timed on its own so the rest of the clear can be told.
    QTemporaryDir pasta;
    QFile ini(pasta.filePath(QStringLiteral("Orvela.ini")));
    if (ini.open(QIODevice::WriteOnly)) ini.write("[endpoints]\nproduction=http://127.0.0.1:1/orvela\n");
    ini.close();
    setProgramFolder(pasta.path());

    constexpr int kRuns = 15;
    std::vector<double> build, clear, call;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        auto *w = new TFVestralOrvela;
        w->show();
        QApplication::processEvents();
        build.push_back(t.nsecsElapsed() / 1e6);

        for (int j = 0; j < 20; ++j) {
            t.restart();
            w->LimpaTudo();
            clear.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            w->LeConfiguracaoFicheiros();
            call.push_back(t.nsecsElapsed() / 1e6);
        }
        delete w;
        QApplication::processEvents();
    }
    // The first window also pays for fonts and styles loaded once per process.
    std::printf("window built and shown: median %.1f ms, first %.1f ms (%d runs)\n", median(build),
                build.front(), kRuns);
    std::printf("LimpaTudo: median %.3f ms, of which the refused service call %.3f ms: without it %.3f ms "
                "(%zu runs)\n",
                median(clear), median(call), median(clear) - median(call), clear.size());
    return 0;
}
