#include "Escala.h"

#include "RecordBuilder.h"
#include "UVestralOrvela.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <cmath>

namespace Escala {

namespace {

// The letter height (pixels) of the font the places were drawn for.
constexpr int kAlturaDesenho = 12;
// Below this the places hold: a font a little larger still fits its captions.
constexpr double kMinimo = 1.15;

const char *const kPosicao = "orvelaPosicaoEscalada";
const char *const kDesenho = "orvelaPosicaoDesenho";

int escala(int v, double f)
{
    return static_cast<int>(std::lround(v * f));
}

// A place given later by a layout (the entity kind, the documents of type S) is a place of the
// drawing: it is scaled as the first ones were. A place that is already scaled is left alone.
class Lugares : public QObject
{
public:
    Lugares(double f, QObject *parent) : QObject(parent), m_f(f) {}

    // `ajusta`: the content of a scroll box, which grows to hold what it holds.
    void escalaFilhos(QWidget *conteudo, bool ajusta = true)
    {
        for (QObject *o : conteudo->children()) {
            auto *w = qobject_cast<QWidget *>(o);
            if (!w || w->isWindow()) continue;
            const QRect g = w->geometry();
            w->setGeometry(escala(g.x(), m_f), escala(g.y(), m_f), escala(g.width(), m_f),
                           escala(g.height(), m_f));
            w->setProperty(kDesenho, g.topLeft());
            w->setProperty(kPosicao, w->pos());
            w->installEventFilter(this);
            // A panel of the documents page holds places of its own.
            if (qobject_cast<QFrame *>(w) && !w->layout() && !qobject_cast<QAbstractScrollArea *>(w))
                escalaFilhos(w, false);
        }
        if (!ajusta) return;
        m_conteudos.insert(conteudo);
        RecordBuilder::fitContents(conteudo, escala(16, m_f));
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // A widget moved while hidden may be shown with no move event of its own.
        if (e->type() != QEvent::Move && e->type() != QEvent::Show) return false;
        auto *w = static_cast<QWidget *>(o);
        const QPoint feita = w->property(kPosicao).toPoint();
        if (w->pos() == feita) return false;
        // A layout that keeps one coordinate passes the scaled one back (move(x(), y)): that
        // coordinate keeps its drawn value.
        QPoint desenho = w->property(kDesenho).toPoint();
        if (w->x() != feita.x()) desenho.setX(w->x());
        if (w->y() != feita.y()) desenho.setY(w->y());
        const QPoint nova(escala(desenho.x(), m_f), escala(desenho.y(), m_f));
        w->setProperty(kDesenho, desenho);
        w->setProperty(kPosicao, nova);
        w->move(nova);
        if (QWidget *pai = w->parentWidget(); pai && m_conteudos.contains(pai))
            RecordBuilder::fitContents(pai, escala(16, m_f));
        return false;
    }

private:
    double m_f;
    QSet<QWidget *> m_conteudos;
};

} // namespace

double fatorPara(int alturaLetra)
{
    const double f = static_cast<double>(alturaLetra) / kAlturaDesenho;
    return f < kMinimo ? 1.0 : std::round(f * 20.0) / 20.0;
}

double fator()
{
    return fatorPara(QFontInfo(QApplication::font()).pixelSize());
}

void aplica(TFVestralOrvela &j)
{
    const double f = fator();
    if (f == 1.0) return;
    auto *lugares = new Lugares(f, &j);
    for (QScrollArea *caixa : j.findChildren<QScrollArea *>())
        if (QWidget *conteudo = caixa->widget(); conteudo && !conteudo->layout())
            lugares->escalaFilhos(conteudo);
    // Fixed heights of the header strip, the notice strip and the panel's button.
    j.HeaderToolBar->setFixedHeight(escala(j.HeaderToolBar->maximumHeight(), f));
    j.PAtencao->setFixedHeight(escala(j.PAtencao->maximumHeight(), f));
    j.BFechaPainelLog->setMaximumHeight(QWIDGETSIZE_MAX);
}

void fitToScreen(QWidget &window)
{
    if (QScreen *screen = window.screen();
        screen && QGuiApplication::platformName() != QLatin1String("offscreen"))
        window.resize(window.size().boundedTo(screen->availableGeometry().size()));
}

} // namespace Escala
