// What the printout suites share: the text of a PDF file and what to look for in it, a window
// with its clock stopped, the print command as the user gives it with the preview caught, Save,
// and a folder per test.
#pragma once

#include "Formatos.h"
#include "FormularioTeste.h"
#include "ImpressaoJanela.h"
#include "Paginacao.h"
#include "SaveStateHelper.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace FormularioTeste;
Q_DECLARE_METATYPE(FormularioTeste::Tipo)

inline const QLocale kPortugues(QLocale::Portuguese, QLocale::Portugal);
inline const QLocale kIngles(QLocale::English, QLocale::UnitedStates);

// The text of a PDF file, blanks of any kind as plain blanks; pages end with a form feed.
inline QString textoPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QString();
    QString texto = QString::fromUtf8(p.readAllStandardOutput());
    for (QChar &c : texto)
        if (c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\f')) c = QLatin1Char(' ');
    return texto;
}

// One line of the text holds all the parts, in this order.
inline bool temLinha(const QString &texto, const QStringList &partes)
{
    for (const QString &linha : texto.split(QLatin1Char('\n'))) {
        qsizetype desde = 0;
        bool todas = true;
        for (const QString &parte : partes) {
            desde = linha.indexOf(parte, desde);
            if (desde < 0) {
                todas = false;
                break;
            }
            desde += parte.size();
        }
        if (todas) return true;
    }
    return false;
}

inline int paginasDe(const QString &texto)
{
    return int(texto.count(QLatin1Char('\f')));
}

class PrintFixture
{
protected:
    // Before a suite, before and after each test.
    void startSuite()
    {
        m_programa = std::make_unique<ProgramaTeste>();
        Dialogs::setScripted(true);
        Impressao::setPrevisualizador(
            [this](QWidget *, const Impressao::Relatorio &preparado) { m_previsualizados << preparado; });
    }
    void startTest()
    {
        QLocale::setDefault(kPortugues);
        Dialogs::clearScript();
        m_previsualizados.clear();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void endTest()
    {
        m_dir.reset();
        QLocale::setDefault(kPortugues);
    }

    std::unique_ptr<TFVestralOrvela> janela()
    {
        auto w = std::make_unique<TFVestralOrvela>();
        paraRelogio(*w);
        return w;
    }

    // Presses "Imprimir" and writes what the preview would show to a PDF; its text.
    QString imprime(TFVestralOrvela &w)
    {
        const qsizetype antes = m_previsualizados.size();
        QTest::mouseClick(w.Image4, Qt::LeftButton);
        if (m_previsualizados.size() != antes + 1) {
            qWarning() << "no preview:" << Dialogs::shownTexts();
            return QString();
        }
        const QString pdf = m_dir->filePath(QStringLiteral("impressao-%1.pdf").arg(antes));
        QString erro;
        if (!Impressao::escrevePdf(pdf, Impressao::compoe(m_previsualizados.last()),
                                   Impressao::imagensLogotipos(), &erro))
            qWarning() << erro;
        return textoPdf(pdf);
    }

    QString gravaFormulario(TFVestralOrvela &w, const QString &nome)
    {
        const QString fileName = m_dir->filePath(nome);
        Dialogs::setNextFileName(fileName);
        QTest::mouseClick(w.Image1, Qt::LeftButton);
        return fileName;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ProgramaTeste> m_programa;
    QList<Impressao::Relatorio> m_previsualizados;
};
