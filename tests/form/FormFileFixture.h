// What the Save and Open suites share: a window with its clock stopped, Save and Open through
// the toolbar as the user gives them, the file read and written as JSON, a folder per test.
#pragma once

#include "FormularioTeste.h"
#include "SaveStateHelper.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace FormularioTeste;
Q_DECLARE_METATYPE(FormularioTeste::Tipo)

class FormFileFixture
{
protected:
    // Before a suite, before and after each test.
    void startSuite()
    {
        m_programa = std::make_unique<ProgramaTeste>();
        Dialogs::setScripted(true);
    }
    void startTest()
    {
        Dialogs::clearScript();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void endTest() { m_dir.reset(); }

    std::unique_ptr<TFVestralOrvela> janela()
    {
        auto w = std::make_unique<TFVestralOrvela>();
        paraRelogio(*w);
        return w;
    }

    // Save through the toolbar image, as the user does.
    QString grava(TFVestralOrvela &w, const QString &nome)
    {
        const QString fileName = m_dir->filePath(nome);
        Dialogs::setNextFileName(fileName);
        QTest::mouseClick(w.Image1, Qt::LeftButton);
        return fileName;
    }

    void abre(TFVestralOrvela &w, const QString &fileName)
    {
        Dialogs::setNextFileName(fileName);
        QTest::mouseClick(w.Image2, Qt::LeftButton);
    }

    QJsonObject leJson(const QString &fileName)
    {
        QFile f(fileName);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    void escreveJson(const QString &fileName, const QJsonObject &root)
    {
        QFile f(fileName);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ProgramaTeste> m_programa;
};
