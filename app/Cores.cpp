/*
 * Defines the program's named colours and the arithmetic used to judge them: relative luminance,
 * contrast ratio, and blending a translucent colour over its background. tabela pairs each
 * foreground with the backgrounds it is drawn on, using the live palette, so every pair can be
 * measured with contraste. ajustaPaleta corrects the application palette where its placeholder or
 * selection colours fall short.
 */
#include "Cores.h"

#include <QApplication>
#include <QPalette>
#include <cmath>

namespace Cores {

// Old values in comments: the named colour before it was darkened to read.
QColor sessaoIniciar()
{
    return QColor(0x23, 0x6A, 0x42);
} // sea green, was #2E8B57
QColor sessaoTerminar()
{
    return QColor(0xC2, 0x00, 0x00);
} // red, was #FF0000
QColor aviso()
{
    return QColor(0xC2, 0x12, 0x35);
} // crimson, was #DC143C
QColor marcaErro()
{
    return QColor(0xC6, 0x00, 0x00);
} // was #D00000
QColor resultadoSemErros()
{
    return QColor(0x00, 0x6E, 0x00);
} // green, was #008000
QColor resultadoComErros()
{
    return QColor(0xC7, 0x00, 0x00);
} // red, was #FF0000
QColor textoErro()
{
    return QColor(0xC7, 0x00, 0x00);
} // red, was #FF0000
QColor cabecalhoTopo()
{
    return QColor(0x1F, 0x4E, 0x79);
}
QColor cabecalhoBase()
{
    return QColor(0x16, 0x3A, 0x5C);
}
QColor cabecalhoTexto()
{
    return QColor(Qt::white);
}
QColor etiquetaAmbiente()
{
    // Alpha 200 of 255. This colour is drawn over the header, so sobre blends it (about 78% tag,
    // 22% header) before its contrast can be measured.
    return QColor(255, 215, 0, 200);
}
QColor fundoSessao()
{
    // Alpha 215, about 84%; tabela blends it with sobre too.
    return QColor(0x16, 0x3A, 0x5C, 215);
}
QColor rodapeFundo()
{
    return QColor(0xF3, 0xF3, 0xF3);
}
QColor rodapeBorda()
{
    return QColor(0xD0, 0xD0, 0xD0);
}
QColor marcaFoco()
{
    return QColor(0xFF, 0xD7, 0x00);
}
QColor textoSugestao()
{
    return QColor(0x59, 0x59, 0x59);
}
QColor selecao()
{
    return QColor(0x2B, 0x7C, 0xAF);
} // the platform's #308CC6, darkened

QString css(const QColor &c)
{
    // HexRgb drops alpha, so the tag colour prints as "#ffd700".
    return c.name(QColor::HexRgb);
}

QString cssRgba(const QColor &c)
{
    // Alpha is printed as the 0–255 integer, e.g. rgba(255, 215, 0, 200) for the tag colour.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

double luminancia(const QColor &c)
{
    // Each 0–1 channel is linearised, then weighted. A channel of 0.5 becomes about 0.214, so mid
    // grey has luminance 0.214, white 1 and black 0.
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double contraste(const QColor &a, const QColor &b)
{
    const double la = luminancia(a), lb = luminancia(b);
    // The 0.05 terms keep black from dividing by zero. White on black gives 1.05/0.05 = 21; white
    // on mid grey gives about 1.05/0.264 = 4.0.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor sobre(const QColor &frente, const QColor &fundo)
{
    // Each channel is a*front + (1−a)*back. The result from fromRgbF is opaque.
    const double a = frente.alphaF();
    auto mistura = [a](double f, double b) { return f * a + b * (1.0 - a); };
    return QColor::fromRgbF(mistura(frente.redF(), fundo.redF()), mistura(frente.greenF(), fundo.greenF()),
                            mistura(frente.blueF(), fundo.blueF()));
}

QList<Par> tabela(const QPalette &p)
{
    const QColor janela = p.color(QPalette::Window);
    const QColor base = p.color(QPalette::Base);
    const QColor botao = p.color(QPalette::Button);
    // The shaded end of a button's gradient.
    const QColor botaoEscuro = botao.darker(110);
    QList<Par> t;
    // The session and result texts sit on buttons, so each is measured on the button's light and
    // shaded ends and on the bare window.
    for (const QColor &fundo : {botao, botaoEscuro, janela}) {
        t << Par{QStringLiteral("Iniciar sessão"), sessaoIniciar(), fundo, false}
          << Par{QStringLiteral("Terminar sessão"), sessaoTerminar(), fundo, false}
          << Par{QStringLiteral("Cópias: OK"), resultadoSemErros(), fundo, false}
          << Par{QStringLiteral("Entidades: Seleciona"), resultadoSemErros(), fundo, false}
          << Par{QStringLiteral("Ferramentas: Sair"), resultadoSemErros(), fundo, false};
    }
    for (const QColor &fundo : {cabecalhoTopo(), cabecalhoBase()}) {
        t << Par{QStringLiteral("cabeçalho"), cabecalhoTexto(), fundo, false}
          << Par{QStringLiteral("etiqueta do ambiente"), sobre(etiquetaAmbiente(), fundo), fundo, true};
        // The session texts where they cross the tag, and where they do not.
        const QColor tag = sobre(etiquetaAmbiente(), fundo);
        // Where the session text crosses the tag, its translucent background lies over the already
        // blended tag, so the two blends are stacked.
        t << Par{QStringLiteral("sessão sobre a etiqueta"), cabecalhoTexto(), sobre(fundoSessao(), tag),
                 false}
          << Par{QStringLiteral("sessão"), cabecalhoTexto(), sobre(fundoSessao(), fundo), false};
    }
    t << Par{QStringLiteral("aviso de campos obrigatórios"), aviso(), rodapeFundo(), false}
      << Par{QStringLiteral("aviso do registo"), aviso(), janela, false}
      << Par{QStringLiteral("linha de estado"), p.color(QPalette::WindowText), rodapeFundo(), false}
      << Par{QStringLiteral("marca de erro"), marcaErro(), janela, false}
      << Par{QStringLiteral("marca de erro (campo)"), marcaErro(), base, false}
      << Par{QStringLiteral("validação sem erros"), resultadoSemErros(), janela, false}
      << Par{QStringLiteral("validação com erros"), resultadoComErros(), janela, false}
      << Par{QStringLiteral("erro no início de sessão"), textoErro(), janela, false}
      << Par{QStringLiteral("texto"), p.color(QPalette::WindowText), janela, false}
      << Par{QStringLiteral("campo"), p.color(QPalette::Text), base, false}
      << Par{QStringLiteral("botão"), p.color(QPalette::ButtonText), botaoEscuro, false}
      << Par{QStringLiteral("sugestão num seletor"), textoSugestao(), botaoEscuro, false}
      << Par{QStringLiteral("sugestão num campo"), textoSugestao(), base, false}
      << Par{QStringLiteral("seleção"), p.color(QPalette::HighlightedText), p.color(QPalette::Highlight),
             false};
    // The focus mark is no text, but must stand out from the header (3:1).
    t << Par{QStringLiteral("marca de foco"), marcaFoco(), cabecalhoTopo(), true}
      << Par{QStringLiteral("marca de foco"), marcaFoco(), cabecalhoBase(), true};
    return t;
}

void ajustaPaleta()
{
    QPalette p = QApplication::palette();
    bool muda = false;
    // Only the active and inactive groups are adjusted; the disabled group keeps the style's
    // colours.
    for (auto grupo : {QPalette::Active, QPalette::Inactive}) {
        if (p.color(grupo, QPalette::PlaceholderText) != textoSugestao()) {
            p.setColor(grupo, QPalette::PlaceholderText, textoSugestao());
            muda = true;
        }
        // When the highlight pair falls below 4.5:1, it is replaced as a whole with white on
        // selecao, and tabela then measures the new pair like any other.
        if (contraste(p.color(grupo, QPalette::HighlightedText), p.color(grupo, QPalette::Highlight)) < 4.5) {
            p.setColor(grupo, QPalette::Highlight, selecao());
            p.setColor(grupo, QPalette::HighlightedText, Qt::white);
            muda = true;
        }
    }
    // The palette is set only when something changed, which avoids an application-wide palette
    // change when nothing differs.
    if (muda) QApplication::setPalette(p);
}

} // namespace Cores
