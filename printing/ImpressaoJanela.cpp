// The print command of the main window ("Imprimir") and its preview.

#include "ImpressaoJanela.h"

#include "Componentes.h"
#include "Dialogs.h"
#include "Erros.h"
#include "Logotipos.h"
#include "SaveStateHelper.h"
#include "UVestralOrvela.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QKeySequence>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

#include <cstdio>

namespace Impressao {
namespace {

// A function-local static, created on first use and shared by setPrevisualizador and previsualiza;
// it is empty until a test sets it.
Previsualizador &previsualizadorAtual()
{
    static Previsualizador p;
    return p;
}

void dialogoPrevisualizacao(QWidget *parent, const Relatorio &preparado)
{
    // The pages are composed once, and the preview, printing and PDF export all draw these same
    // pages and images, so the three agree.
    const QList<PaginaComposta> paginas = compoe(preparado);
    const Imagens imagens = imagensLogotipos();

    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(paginaDoPapel(QSizeF(preparado.papel.largura, preparado.papel.altura)));
    // The layouts place everything from the paper's corner and keep to their own margins.
    printer.setFullPage(true);
    printer.setDocName(preparado.nome);

    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Pré-visualização"));
    // Emitted on every refresh of the preview and on printing. The lambda captures locals by
    // reference, which stay alive until exec returns.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *p) {
        QPainter painter(p);
        desenha(painter, *p, paginas, imagens);
    });
    // A cancelled file dialog gives an empty name and writes nothing; a failed write is shown in a
    // message over the preview.
    preparaAcoesPrevisualizacao(dialog, [&] {
        const QString ficheiro =
            Dialogs::saveFileName(&dialog, QStringLiteral("Exportar PDF"), QStringLiteral("PDF (*.pdf)"),
                                  QStringLiteral(".pdf"), Dialogs::kFicheirosPdf);
        if (ficheiro.isEmpty()) return;
        QString erro;
        if (!escrevePdf(ficheiro, paginas, imagens, &erro)) Dialogs::error(&dialog, erro);
    });
    dialog.exec();
}

// Shortcuts of the preview's actions, by the text Qt gives them (translated as Qt translates
// them); an action not named here gets one of the spare keys.
QKeySequence teclaDaAcao(const QString &texto)
{
    // Keys by Qt's English source texts.
    static const std::pair<const char *, QKeySequence> teclas[] = {
        {"Print", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"Page setup", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {"Zoom in", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {"Zoom out", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"Fit width", QKeySequence(Qt::CTRL | Qt::Key_1)},
        {"Fit page", QKeySequence(Qt::CTRL | Qt::Key_2)},
        {"Portrait", QKeySequence(Qt::CTRL | Qt::Key_3)},
        {"Landscape", QKeySequence(Qt::CTRL | Qt::Key_4)},
        {"First page", QKeySequence(Qt::CTRL | Qt::Key_Home)},
        {"Previous page", QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        {"Next page", QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        {"Last page", QKeySequence(Qt::CTRL | Qt::Key_End)},
        {"Show single page", QKeySequence(Qt::CTRL | Qt::Key_5)},
        {"Show facing pages", QKeySequence(Qt::CTRL | Qt::Key_6)},
        {"Show overview of all pages", QKeySequence(Qt::CTRL | Qt::Key_7)},
    };
    const QString limpo = QString(texto).remove(QLatin1Char('&'));
    if (limpo == QLatin1String("Exportar PDF")) return QKeySequence(Qt::CTRL | Qt::Key_E);
    // Compared with both the English text and its translation, ampersands removed from each, so a
    // match is found whichever language Qt has loaded. An empty result lets the caller pick a
    // spare key.
    for (const auto &[ingles, tecla] : teclas)
        if (limpo == QString::fromLatin1(ingles) ||
            limpo ==
                QString(QCoreApplication::translate("QPrintPreviewDialog", ingles)).remove(QLatin1Char('&')))
            return tecla;
    return {};
}

void erro(const QString &texto)
{
    // qPrintable converts with the local 8-bit encoding; every message starts with "Orvela: " and
    // ends the line.
    std::fputs(qPrintable(QStringLiteral("Orvela: ") + texto + QLatin1Char('\n')), stderr);
}

} // namespace

void preparaAcoesPrevisualizacao(QPrintPreviewDialog &dialog, const std::function<void()> &exportar)
{
    dialog.setObjectName(QStringLiteral("Previsualizacao"));
    // Without a tool bar in Qt's dialog nothing is added, the export action included.
    auto *barra = dialog.findChild<QToolBar *>();
    if (!barra) return;
    barra->addSeparator();
    QAction *exportarPdf = barra->addAction(QStringLiteral("Exportar PDF"));
    exportarPdf->setObjectName(QStringLiteral("ExportarPDF"));
    // The function is captured by copy, so the action still works after the caller's reference is
    // gone.
    QObject::connect(exportarPdf, &QAction::triggered, &dialog, [exportar] { exportar(); });

    // Qt's preview reaches only its zoom and page fields with Tab: every action is a stop, and
    // every one has a key of its own.
    QList<QKeySequence> usadas;
    // Shortcuts Qt already set are collected first, so that none is given twice.
    for (QAction *a : barra->actions())
        if (!a->shortcut().isEmpty()) usadas << a->shortcut();
    QList<QKeySequence> livres;
    // 18 spare keys, taken in the order Alt+1, Alt+Shift+1, Alt+2 and so on.
    for (int k = Qt::Key_1; k <= Qt::Key_9; ++k)
        livres << QKeySequence(Qt::ALT | Qt::Key(k)) << QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key(k));
    for (QAction *a : barra->actions()) {
        if (a->isSeparator()) continue;
        auto *botao = qobject_cast<QAbstractButton *>(barra->widgetForAction(a));
        if (!botao) continue; // the zoom and page fields are reached already
        botao->setFocusPolicy(Qt::StrongFocus);
        if (a->shortcut().isEmpty()) {
            QKeySequence k = teclaDaAcao(a->text());
            // When the preferred key is empty or taken, spare keys are drawn until a free one
            // turns up.
            while ((k.isEmpty() || usadas.contains(k)) && !livres.isEmpty())
                k = livres.takeFirst();
            a->setShortcut(k);
            // Window context makes the key work wherever the focus is within the preview.
            a->setShortcutContext(Qt::WindowShortcut);
            usadas << k;
        }
        const QString nome = QString(a->text()).remove(QLatin1Char('&'));
        const QString tecla = a->shortcut().toString(QKeySequence::NativeText);
        // For example "Zoom in (Ctrl++)", in the platform's own key notation.
        a->setToolTip(QStringLiteral("%1 (%2)").arg(nome, tecla));
        botao->setAccessibleName(nome);
        botao->setAccessibleDescription(QStringLiteral("Atalho: %1").arg(tecla));
    }
}

ItensCombos itensCombos(const ComponentRegistry &registry)
{
    ItensCombos itens;
    for (const QString &nome : combosImpressos())
        if (const auto *combo = qobject_cast<const QComboBox *>(registry.byName(nome))) {
            QStringList textos;
            for (int i = 0; i < combo->count(); ++i)
                textos << combo->itemText(i);
            itens.insert(nome, textos);
        }
    return itens;
}

Imagens imagensLogotipos()
{
    Imagens imagens;
    // The window's white letters would vanish on paper.
    imagens.insert(kLogoOrvela, Logotipos::marcaDesenho(QColor(40, 40, 60)));

    // The crest with the municipality's name beside it.
    const QPicture brasao = Logotipos::brasaoDesenho();
    const QRect b = brasao.boundingRect();
    QPicture composta;
    {
        QPainter p(&composta);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawPicture(0, 0, brasao);
        QFont f(familiaFonte(Familia::Serifa));
        f.setPixelSize(26);
        f.setBold(true);
        // The name's box starts 12 pixels to the right of the crest and ends at four crest widths:
        // with a crest 100 wide, from 112 to 400.
        Logotipos::textoEmContorno(p, QRectF(b.width() + 12, 0, 3 * b.width() - 12, b.height()),
                                   Qt::AlignLeft | Qt::AlignVCenter, f,
                                   QStringLiteral("MUNICÍPIO\nDE VESTRAL"), QColor(120, 20, 35));
    }
    // Four crest widths wide, so the text counts in the size by which the image is scaled to fit
    // its object.
    composta.setBoundingRect(QRect(0, 0, 4 * b.width(), b.height()));
    imagens.insert(kLogoMunicipio, composta);
    return imagens;
}

void setPrevisualizador(const Previsualizador &previsualizador)
{
    previsualizadorAtual() = previsualizador;
}

void previsualiza(QWidget *parent, const Relatorio &preparado)
{
    // An empty function is false, so clearing it brings back the dialog.
    if (previsualizadorAtual())
        previsualizadorAtual()(parent, preparado);
    else
        dialogoPrevisualizacao(parent, preparado);
}

int imprimePdfDeFicheiro(const QString &pdf, const QString &ficheiro)
{
    // Checked before any window is built, so a wrong path fails at once with exit status 1.
    if (!QFileInfo(ficheiro).isFile()) {
        erro(QStringLiteral("o ficheiro %1 não existe ou não é um ficheiro.").arg(ficheiro));
        return 1;
    }
    // No dialog may wait for an answer in a batch run.
    Dialogs::setScripted(true);
    // The window is built but never shown; it only gives the components that the file is loaded
    // into.
    TFVestralOrvela janela;
    QString motivo;
    if (!TSaveStateHelper(janela.componentes()).LoadFormState(ficheiro, &motivo)) {
        erro(motivo);
        return 1;
    }
    janela.CarregaDados();
    // The record is read after the load and CarregaDados, so the printout sees the loaded values.
    const std::optional<Pedido> pedido =
        pedidoImpressao(readRecord(janela.componentes()), itensCombos(janela.componentes()));
    if (!pedido) {
        erro(QStringLiteral("o ficheiro %1 não tem tipo de entidade escolhido; nada a imprimir.")
                 .arg(ficheiro));
        return 1;
    }
    // prepara throws OrvelaError for a layout missing or lacking an object; it is reported like a
    // failed write, with status 1.
    try {
        if (!escrevePdf(pdf, compoe(prepara(*pedido)), imagensLogotipos(), &motivo)) {
            erro(motivo);
            return 1;
        }
    } catch (const OrvelaError &e) {
        erro(e.text());
        return 1;
    }
    return 0;
}

} // namespace Impressao

void TFVestralOrvela::Image4Click()
{
    const std::optional<Impressao::Pedido> pedido =
        Impressao::pedidoImpressao(readRecord(componentes()), Impressao::itensCombos(componentes()));
    // With no type selected the window's command does nothing, while the batch run reports it.
    if (!pedido) return;
    Impressao::previsualiza(this, Impressao::prepara(*pedido));
}
