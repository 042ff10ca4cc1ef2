// What the main-window suites share: a window, a form filled with one control of every kind,
// what a widget paints, and the program they run in.
#pragma once

#include "Componentes.h"
#include "Cores.h"
#include "DataSet.h"
#include "DataSetModel.h"
#include "Dialogs.h"
#include "Endpoints.h"
#include "LeituraConfiguracao.h"
#include "ProgramaTeste.h"
#include "RotuloElidido.h"
#include "SaveStateHelper.h"
#include "ULogin.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>
#include <memory>

inline std::unique_ptr<TFVestralOrvela> novaJanela()
{
    auto w = std::make_unique<TFVestralOrvela>();
    return w;
}

// Fills one control of every kind, so a clear can be checked kind by kind.
inline void preenche(TFVestralOrvela &w)
{
    w.PBTipo->setCurrentIndex(0);
    w.RGEmp->setChecked(true);
    w.ENome->setText(QStringLiteral("Ana"));
    w.EFj->setText(QStringLiteral("3"));
    w.ECapitalSocial->setNumber(5000);
    w.EDataConstituicao->setDateValue(QDate(2020, 5, 17));
    w.MDP->setPlainText(QStringLiteral("Um projeto"));
    w.Memo6Es->setPlainText(QStringLiteral("/tmp/cv.pdf"));
    w.ListBox1->addItem(QStringLiteral("/tmp/cc.pdf"));
    w.ListBox15->addItem(QStringLiteral("erro"));
    w.EFormaJuridica->setCurrentIndex(2);
    w.CBCAEPrincipal->setCurrentIndex(10);
    w.CBLoc->setChecked(true);
    w.CBAceitacao->setChecked(true);
    w.RBAno1->setChecked(true);
    w.NBMu1->setNumber(2);
    w.CBCAESecundario->setCurrentIndex(4);
    w.BtAEntidadesCAEClick();
    w.DSEntidadesEstruturaSociataria->appendRow(
        {QVariant(), QStringLiteral("Rui"), 40.0, QStringLiteral("Sócio"), QStringLiteral("123456789")});
    w.LInfo->setText(QStringLiteral("info"));
}

// The colour most of the widget is painted in: its background.
inline QRgb fundo(QWidget *w)
{
    const QImage imagem = w->grab().toImage();
    QHash<QRgb, int> contagem;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            ++contagem[imagem.pixel(x, y) & 0xFFFFFF];
    QRgb maior = 0;
    int vezes = -1;
    for (auto it = contagem.cbegin(); it != contagem.cend(); ++it)
        if (it.value() > vezes) {
            maior = it.key();
            vezes = it.value();
        }
    return maior;
}

// The pixels of the outer ring of an image, where a focus frame is drawn (the selection of
// a text the focus brings is no frame).
inline QList<QRgb> moldura(const QImage &imagem)
{
    constexpr int kLargura = 3;
    QList<QRgb> anel;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            if (x < kLargura || y < kLargura || x >= imagem.width() - kLargura ||
                y >= imagem.height() - kLargura)
                anel << imagem.pixel(x, y);
    return anel;
}

// Brings the pages that hold `w` to the front, so that it can take the focus.
inline void mostraPaginaDe(QWidget *w)
{
    for (QWidget *p = w; p && p->parentWidget(); p = p->parentWidget())
        if (auto *pilha = qobject_cast<QStackedWidget *>(p->parentWidget()))
            if (auto *separadores = qobject_cast<QTabWidget *>(pilha->parentWidget()))
                separadores->setCurrentWidget(p);
}

// The program a main-window suite runs in: no marker file (the environment tests add their
// own), dialogs scripted.
inline std::unique_ptr<ProgramaTeste> programaSemMarcador()
{
    auto programa = std::make_unique<ProgramaTeste>(QString());
    Dialogs::setScripted(true);
    return programa;
}

// Takes away the marker files a test added.
inline void tiraMarcadores(const ProgramaTeste &programa)
{
    QFile::remove(QDir(programa.path()).filePath(QStringLiteral("Demo.cfg")));
    QFile::remove(QDir(programa.path()).filePath(QStringLiteral("Local.cfg")));
    QDir(programa.path()).rmdir(QStringLiteral("Demo.cfg"));
}
