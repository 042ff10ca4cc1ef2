// What the accessibility suites share: a walk of the accessibility tree as an assistive
// technology does it, what a screen reader hears of a control, reading order, and a program
// and a main window to test in.
#pragma once

#include "Acessibilidade.h"
#include "Anuncios.h"
#include "Cores.h"
#include "Dialogs.h"
#include "Escala.h"
#include "ImpressaoJanela.h"
#include "MainWindowAccessibility.h"
#include "ProgramaTeste.h"
#include "UConfiguracoes.h"
#include "UCopias.h"
#include "UCriaEntidades.h"
#include "UCriaUtilizadores.h"
#include "UEntidades.h"
#include "UFerramentas.h"
#include "ULogin.h"
#include "UNovoAcesso.h"
#include "UPedidoNovaPassword.h"
#include "UVestralOrvela.h"
#include "Widgets.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

// What a screen reader must hear of a control that takes the focus.
struct Visto
{
    QWidget *widget = nullptr;
    QAccessible::Role role = QAccessible::NoRole;
    QString nome;
    QString descricao;
};

// The roles a focusable control may show, by its class.
inline QList<QAccessible::Role> papeisAceites(const QWidget *w)
{
    if (qobject_cast<const ImageButton *>(w) || qobject_cast<const QPushButton *>(w))
        return {QAccessible::Button};
    if (qobject_cast<const QCheckBox *>(w)) return {QAccessible::CheckBox};
    if (qobject_cast<const QRadioButton *>(w)) return {QAccessible::RadioButton};
    if (qobject_cast<const QComboBox *>(w)) return {QAccessible::ComboBox};
    if (qobject_cast<const QAbstractSpinBox *>(w)) return {QAccessible::SpinBox};
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w))
        return {QAccessible::EditableText};
    if (qobject_cast<const QListWidget *>(w)) return {QAccessible::List};
    if (qobject_cast<const QTableView *>(w)) return {QAccessible::Table};
    if (qobject_cast<const QTabBar *>(w)) return {QAccessible::PageTabList};
    return {};
}

// Walks the accessibility tree from the window, as an assistive technology does, and returns
// every object that takes the focus and is shown.
inline QList<Visto> percorre(QWidget *janela)
{
    QList<Visto> vistos;
    QList<QAccessibleInterface *> pilha = {QAccessible::queryAccessibleInterface(janela)};
    QSet<QAccessibleInterface *> visitados;
    while (!pilha.isEmpty()) {
        QAccessibleInterface *i = pilha.takeLast();
        if (!i || !i->isValid() || visitados.contains(i)) continue;
        visitados.insert(i);
        const QAccessible::State s = i->state();
        if (s.invisible) continue;
        auto *w = qobject_cast<QWidget *>(i->object());
        if (s.focusable && w && w != janela && !s.disabled) {
            vistos << Visto{w, i->role(), i->text(QAccessible::Name), i->text(QAccessible::Description)};
        }
        for (int c = i->childCount() - 1; c >= 0; --c)
            pilha << i->child(c);
    }
    return vistos;
}

// Every control that Tab reaches in the window as it is shown now.
inline QList<QWidget *> alcancaveis(QWidget *janela)
{
    QList<QWidget *> w;
    for (QWidget *c : janela->findChildren<QWidget *>()) {
        if (c->window() != janela || !c->isVisible() || !c->isEnabled()) continue;
        if (!(c->focusPolicy() & Qt::TabFocus)) continue;
        if (c->parentWidget() && c->parentWidget()->focusProxy() == c) continue;
        if (qobject_cast<QAbstractScrollArea *>(c->parentWidget())) continue; // viewports
        if (qobject_cast<QAbstractSpinBox *>(c->parentWidget())) continue;    // reached through its box
        if (c->inherits("QScrollArea")) continue;
        // Tab reaches the chosen one of a group of radio buttons; the arrows the others.
        if (auto *r = qobject_cast<QRadioButton *>(c); r && !r->isChecked() && r->autoExclusive()) {
            bool outro = false;
            for (QRadioButton *irmao :
                 r->parentWidget()->findChildren<QRadioButton *>(QString(), Qt::FindDirectChildrenOnly))
                outro = outro || (irmao->isChecked() && irmao->autoExclusive());
            if (outro) continue;
        }
        w << c;
    }
    return w;
}

inline QString descreve(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Every focusable control of `janela` is in the tree with a name and the role of its kind.
inline void verificaArvore(QWidget *janela, const QString &onde)
{
    const QList<Visto> vistos = percorre(janela);
    QSet<QWidget *> naArvore;
    for (const Visto &v : vistos) {
        naArvore.insert(v.widget);
        const QString quem = onde + QLatin1Char('/') + descreve(v.widget);
        // The tabs name themselves.
        if (qobject_cast<QTabBar *>(v.widget) || qobject_cast<QTabWidget *>(v.widget)) continue;
        // On Linux a combo's name is its choice; its caption comes through the labelled-by
        // relation, or else opens its description.
        if (qobject_cast<QComboBox *>(v.widget)) {
            QAccessibleInterface *i = QAccessible::queryAccessibleInterface(v.widget);
            QString legenda;
            for (const auto &r : i->relations(QAccessible::Label))
                legenda += r.first->text(QAccessible::Name);
            QVERIFY2(!legenda.trimmed().isEmpty() || !v.descricao.trimmed().isEmpty(),
                     qPrintable(quem + QStringLiteral(" has no caption")));
            QCOMPARE(v.role, QAccessible::ComboBox);
            continue;
        }
        QVERIFY2(!v.nome.trimmed().isEmpty(), qPrintable(quem + QStringLiteral(" has no name")));
        QVERIFY2(!v.nome.contains(QLatin1Char('*')), qPrintable(quem + QStringLiteral(": ") + v.nome));
        const QList<QAccessible::Role> papeis = papeisAceites(v.widget);
        QVERIFY2(papeis.isEmpty() || papeis.contains(v.role),
                 qPrintable(quem + QStringLiteral(" role %1").arg(int(v.role))));
    }
    for (QWidget *w : alcancaveis(janela))
        QVERIFY2(
            naArvore.contains(w) || qobject_cast<QTabBar *>(w) || qobject_cast<QTabWidget *>(w),
            qPrintable(onde + QLatin1Char('/') + descreve(w) + QStringLiteral(" missing from the tree")));
}

inline QString nomeAcessivel(QWidget *w)
{
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
}
inline QString descricaoAcessivel(QWidget *w)
{
    return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Description);
}

// A point in reading order: rows from the top, then from the left.
inline bool leAntes(QWidget *a, QWidget *b, QWidget *raiz)
{
    const QRect ra(a->mapTo(raiz, QPoint()), a->size()), rb(b->mapTo(raiz, QPoint()), b->size());
    const int tolerancia = std::max(4, std::min(ra.height(), rb.height()) / 2);
    if (std::abs(ra.center().y() - rb.center().y()) <= tolerancia) return ra.left() <= rb.left();
    return ra.center().y() < rb.center().y();
}

// What a widget draws: a caption only the part its text takes in its box.
inline QRect desenhado(const QWidget *w)
{
    const QRect g = w->geometry();
    auto *l = qobject_cast<const QLabel *>(w);
    if (!l) return g;
    const int largura = l->fontMetrics().horizontalAdvance(l->text());
    if (l->wordWrap() && largura > g.width()) return g;
    if (l->alignment() & Qt::AlignRight) return QRect(g.right() - largura, g.y(), largura, g.height());
    if (l->alignment() & Qt::AlignHCenter)
        return QRect(g.center().x() - largura / 2, g.y(), largura, g.height());
    return QRect(g.x(), g.y(), largura, g.height());
}

inline QWidget *foco()
{
    return QApplication::focusWidget();
}

// The widget that owns the focus (a spin box, not its inner edit).
inline QWidget *donoDoFoco()
{
    QWidget *f = foco();
    if (f && f->parentWidget() &&
        (f->parentWidget()->focusProxy() == f || qobject_cast<QAbstractSpinBox *>(f->parentWidget())))
        return f->parentWidget();
    return f;
}

// The rows of a test run once per applicant type ("tipo": the selector's index, -1 for none,
// 3 for the back office) and entity kind ("associacao").
inline void addApplicantTypeRows()
{
    QTest::addColumn<int>("tipo");
    QTest::addColumn<bool>("associacao");
    QTest::newRow("sem tipo") << -1 << false;
    QTest::newRow("E empresa") << 0 << false;
    QTest::newRow("E associação") << 0 << true;
    QTest::newRow("S") << 1 << false;
    QTest::newRow("N") << 2 << false;
    QTest::newRow("back office") << 3 << false; // type E, read-only, the back office's commands
}

// The program a test runs in: accessibility on, dialogs scripted.
inline std::unique_ptr<ProgramaTeste> preparaPrograma()
{
    QAccessible::setActive(true);
    auto programa = std::make_unique<ProgramaTeste>();
    Dialogs::setScripted(true);
    Dialogs::clearScript();
    return programa;
}

// A main window shown and active, its clock stopped.
inline std::unique_ptr<TFVestralOrvela> janela()
{
    auto w = std::make_unique<TFVestralOrvela>();
    w->Timer1->stop();
    w->show();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowActive(w.get())) qWarning("window not active");
    return w;
}
