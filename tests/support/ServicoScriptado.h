// A scripted server as the program's local service: a program folder whose marker file and
// Orvela.ini point the client at it, for as long as this object lives.
#pragma once

#include "ProgramaTeste.h"
#include "ScriptedServer.h"

#include <QDir>
#include <QFile>

class ServicoScriptado
{
public:
    ServicoScriptado() : m_programa(QStringLiteral("Local.cfg"))
    {
        QFile ini(QDir(m_programa.path()).filePath(QStringLiteral("Orvela.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[endpoints]\nlocal=" + servidor.baseUrl().toLatin1() + "\n");
    }

    ScriptedServer servidor;

private:
    ProgramaTeste m_programa;
};
