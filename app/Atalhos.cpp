/*
 * Builds the keyboard help text and binds F1 on the main window to show it. Toolbar shortcuts are
 * looked up by image name through shortcutFor, and the tab and window keys are fixed.
 */
#include "Atalhos.h"

#include "Commands.h"
#include "Dialogs.h"
#include "UVestralOrvela.h"

#include <QShortcut>
#include <QStringList>

namespace Atalhos {

namespace {

QString tecla(const QKeySequence &k)
{
    return k.toString(QKeySequence::NativeText);
}

} // namespace

QString descricaoComando(const QString &imagem)
{
    // An empty sequence gives an empty description, without the "Atalho: " prefix.
    const QKeySequence k = shortcutFor(imagem);
    return k.isEmpty() ? QString() : QStringLiteral("Atalho: ") + tecla(k);
}

QString lista()
{
    // Each pair is the toolbar image's object name and the command name shown in the list.
    const std::pair<const char *, const char *> comandos[] = {
        {"Image3", "Novo"},
        {"Image2", "Abrir"},
        {"Image1", "Gravar"},
        {"Image4", "Imprimir"},
        {"Image5", "Validar (no back office: Abrir pasta)"},
        {"Image6", "Submeter (no back office: Entidades)"},
        {"Image7", "Importar"},
        {"Image10", "Sair"},
    };
    QStringList linhas{QStringLiteral("Atalhos de teclado"), QString(), QStringLiteral("F1: esta lista")};
    for (const auto &[imagem, nome] : comandos)
        linhas << tecla(shortcutFor(QString::fromLatin1(imagem))) + QStringLiteral(": ") +
                      QString::fromUtf8(nome);
    // NativeText writes each key in the platform's own notation.
    linhas << tecla(QKeySequence(Qt::CTRL | Qt::Key_Tab)) + QStringLiteral(" ou ") +
                  tecla(QKeySequence(Qt::CTRL | Qt::Key_PageDown)) + QStringLiteral(": página seguinte")
           << tecla(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)) + QStringLiteral(" ou ") +
                  tecla(QKeySequence(Qt::CTRL | Qt::Key_PageUp)) + QStringLiteral(": página anterior")
           << QStringLiteral("Tab e Shift+Tab: campo seguinte e anterior")
           << QStringLiteral("Enter ou Espaço num comando: executa-o")
           << QStringLiteral("Enter numa linha da lista de erros: vai para o campo")
           << QStringLiteral("Escape numa janela: Cancelar") << QString()
           << QStringLiteral("Na pré-visualização da impressão:")
           << tecla(QKeySequence(Qt::CTRL | Qt::Key_P)) + QStringLiteral(": Imprimir")
           << tecla(QKeySequence(Qt::CTRL | Qt::Key_E)) + QStringLiteral(": Exportar PDF")
           << QStringLiteral("Tab: cada botão da barra (o atalho de cada um está na sua descrição)");
    return linhas.join(QLatin1Char('\n'));
}

void prepara(TFVestralOrvela &j)
{
    // A child of the window, so the shortcut works while that window is active.
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), &j);
    f1->setObjectName(QStringLiteral("AtalhoAjuda"));
    // Capturing the window by reference is bounded by the shortcut being its child.
    QObject::connect(f1, &QShortcut::activated, &j, [&j] { Dialogs::information(&j, lista()); });
}

} // namespace Atalhos
