// Building and showing the main window, and one clear operation.
// Prints the median of several runs; run with QT_QPA_PLATFORM=offscreen or under a display.

#include "Endpoints.h"
#include "UVestralOrvela.h"

#include <QApplication>
#include <QElapsedTimer>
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
    QTemporaryDir pasta; // no marker files: the service call of the clear operation is not made
    setProgramFolder(pasta.path());

    constexpr int kRuns = 15;
    std::vector<double> build, clear;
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
        }
        delete w;
        QApplication::processEvents();
    }
    // The first window also pays for fonts and styles loaded once per process.
    std::printf("window built and shown: median %.1f ms, first %.1f ms (%d runs)\n", median(build), build.front(),
                kRuns);
    std::printf("LimpaTudo: median %.3f ms (%zu runs)\n", median(clear), clear.size());
    return 0;
}
