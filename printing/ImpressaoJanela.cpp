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
                                      QStringLiteral(".pdf"));
            if (ficheiro.isEmpty()) return;
            QString erro;
            if (!escrevePdf(ficheiro, paginas, imagens, &erro)) Dialogs::error(&dialog, erro);
        });
    }
    dialog.exec();
}

// The window's white strokes on the logos would vanish on paper.
QImage escurece(QImage imagem, const QColor &cor)
{
    imagem = imagem.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < imagem.height(); ++y) {
        auto *linha = reinterpret_cast<QRgb *>(imagem.scanLine(y));
        for (int x = 0; x < imagem.width(); ++x) {
            const QRgb p = linha[x];
            if (qAlpha(p) > 0 && qRed(p) > 220 && qGreen(p) > 220 && qBlue(p) > 220)
                linha[x] = qRgba(cor.red(), cor.green(), cor.blue(), qAlpha(p));
        }
    }
    return imagem;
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
    imagens.insert(kLogoOrvela, escurece(Logotipos::marca().toImage(), QColor(40, 40, 60)));

    // The crest with the municipality's name beside it, drawn three times larger than the
    // window's so that the name prints sharp.
    constexpr int escala = 3;
    const QImage brasao = Logotipos::brasao().toImage();
    QImage composta(brasao.width() * escala * 4, brasao.height() * escala, QImage::Format_ARGB32);
    composta.fill(Qt::transparent);
    {
        QPainter p(&composta);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(0, 0, brasao.width() * escala, brasao.height() * escala), brasao);
        QFont f(familiaFonte(Familia::Serifa));
        f.setPixelSize(26 * escala);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(120, 20, 35));
        const QRect texto(brasao.width() * escala + 12 * escala, 0, composta.width(), composta.height());
        p.drawText(texto, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("MUNICÍPIO\nDE VESTRAL"));
    }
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
