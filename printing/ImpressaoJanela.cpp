// The print command of the main window ("Imprimir") and its preview.

#include "ImpressaoJanela.h"

#include "Componentes.h"
#include "Dialogs.h"
#include "Erros.h"
#include "Logotipos.h"
#include "SaveStateHelper.h"
#include "UVestralOrvela.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

#include <cstdio>

namespace Impressao {
namespace {

Previsualizador &previsualizadorAtual()
{
    static Previsualizador p;
    return p;
}

void dialogoPrevisualizacao(QWidget *parent, const Relatorio &preparado)
{
    const QList<PaginaComposta> paginas = compoe(preparado);
    const Imagens imagens = imagensLogotipos();

    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(paginaDoPapel(QSizeF(preparado.papel.largura, preparado.papel.altura)));
    // The layouts place everything from the paper's corner and keep to their own margins.
    printer.setFullPage(true);
    printer.setDocName(preparado.nome);

    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Pré-visualização"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *p) {
        QPainter painter(p);
        desenha(painter, *p, paginas, imagens);
    });
    if (auto *barra = dialog.findChild<QToolBar *>()) {
        barra->addSeparator();
        QAction *exportar = barra->addAction(QStringLiteral("Exportar PDF"));
        QObject::connect(exportar, &QAction::triggered, &dialog, [&] {
            const QString ficheiro =
                Dialogs::saveFileName(&dialog, QStringLiteral("Exportar PDF"), QStringLiteral("PDF (*.pdf)"),
                                      QStringLiteral(".pdf"), Dialogs::kFicheirosPdf);
            if (ficheiro.isEmpty()) return;
            QString erro;
            if (!escrevePdf(ficheiro, paginas, imagens, &erro)) Dialogs::error(&dialog, erro);
        });
    }
    dialog.exec();
}

void erro(const QString &texto)
{
    std::fputs(qPrintable(QStringLiteral("Orvela: ") + texto + QLatin1Char('\n')), stderr);
}

} // namespace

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
        Logotipos::textoEmContorno(p, QRectF(b.width() + 12, 0, 3 * b.width() - 12, b.height()),
                                   Qt::AlignLeft | Qt::AlignVCenter, f,
                                   QStringLiteral("MUNICÍPIO\nDE VESTRAL"), QColor(120, 20, 35));
    }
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
    if (previsualizadorAtual())
        previsualizadorAtual()(parent, preparado);
    else
        dialogoPrevisualizacao(parent, preparado);
}

int imprimePdfDeFicheiro(const QString &pdf, const QString &ficheiro)
{
    if (!QFileInfo(ficheiro).isFile()) {
        erro(QStringLiteral("o ficheiro %1 não existe ou não é um ficheiro.").arg(ficheiro));
        return 1;
    }
    // No dialog may wait for an answer in a batch run.
    Dialogs::setScripted(true);
    TFVestralOrvela janela;
    QString motivo;
    if (!TSaveStateHelper(janela.componentes()).LoadFormState(ficheiro, &motivo)) {
        erro(motivo);
        return 1;
    }
    janela.CarregaDados();
    const std::optional<Pedido> pedido =
        pedidoImpressao(readRecord(janela.componentes()), itensCombos(janela.componentes()));
    if (!pedido) {
        erro(QStringLiteral("o ficheiro %1 não tem tipo de entidade escolhido; nada a imprimir.")
                 .arg(ficheiro));
        return 1;
    }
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
    if (!pedido) return;
    Impressao::previsualiza(this, Impressao::prepara(*pedido));
}
