// Renders the main window in a few states to PNG files for the documentation:
//   orvela-capturas OUTPUT_FOLDER
#include "Endpoints.h"
#include "LeituraConfiguracao.h"
#include "Traducao.h"
#include "UVestralOrvela.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "Widgets.h"

namespace {
// processEvents lets pending layout and paint changes land before grab() renders the window;
// save() picks the format from the .png suffix.
void grava(TFVestralOrvela &w, const QString &dir, const QString &name)
{
    QApplication::processEvents();
    w.grab().save(QDir(dir).filePath(name));
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    carregaTraducaoQt(app);
    // Without an argument, images go to the current folder.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    // As scripts/run starts it: the local endpoint; the configuration is not asked for.
    QTemporaryDir pasta;
    // The folder and its marker disappear when pasta goes out of scope at the end of main.
    QFile(pasta.filePath(QStringLiteral("Local.cfg"))).open(QIODevice::WriteOnly);
    setProgramFolder(pasta.path());
    // Every configuration read answers "none", so no service is contacted.
    LeituraConfiguracao::setLeitor(
        [](const std::optional<TransportTimeouts> &) { return std::optional<QString>(); });

    TFVestralOrvela w;
    w.resize(1280, 800);
    w.show();
    w.Timer1Timer();
    grava(w, out, QStringLiteral("inicio.png"));

    // Each capture keeps the state left by the steps before it; e.g. the company and association
    // images still show the name typed here.
    w.PBTipo->setCurrentIndex(0);
    w.EDesignacao->setText(QStringLiteral("Estúdio de Luz e Som"));
    w.ENome->setText(QStringLiteral("Maria Fernandes"));
    grava(w, out, QStringLiteral("tipo-E-identificacao.png"));
    w.RGEmp->setChecked(true);
    w.TabItem100->activate();
    grava(w, out, QStringLiteral("tipo-E-empresa.png"));
    w.RGAssoc->setChecked(true);
    grava(w, out, QStringLiteral("tipo-E-associacao.png"));
    w.TIE->activate();
    grava(w, out, QStringLiteral("tipo-E-area.png"));
    w.TabItem301->activate();
    grava(w, out, QStringLiteral("tipo-E-prospetiva.png"));
    w.TBDoc->activate();
    grava(w, out, QStringLiteral("tipo-E-documentos.png"));

    w.PBTipo->setCurrentIndex(1);
    w.TIS->activate();
    grava(w, out, QStringLiteral("tipo-S-area.png"));
    w.TabItem9->activate();
    grava(w, out, QStringLiteral("tipo-S-caraterizacao.png"));
    w.TBDoc->activate();
    grava(w, out, QStringLiteral("tipo-S-documentos.png"));

    w.PBTipo->setCurrentIndex(2);
    w.TIN->activate();
    grava(w, out, QStringLiteral("tipo-N.png"));
    // The event loop never runs; processEvents in grava is enough for rendering.
    return 0;
}
