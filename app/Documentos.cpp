// The document attachment lists of the documents tab and the document folder.

#include "Documentos.h"

#include "Commands.h"
#include "Dialogs.h"
#include "UVestralOrvela.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QStandardPaths>
#include <QUrl>

QString filtroDialogo(const QString &configurado)
{
    const QStringList partes = configurado.split(QLatin1Char('|'));
    if (configurado.trimmed().isEmpty()) return QString();
    QStringList filtros;
    for (int i = 0; i < partes.size(); i += 2) {
        const QString descricao = partes.at(i).trimmed();
        // A description without its pattern is taken as the pattern itself.
        const QString padroes = i + 1 < partes.size() ? partes.at(i + 1) : partes.at(i);
        QStringList lista;
        for (const QString &p : padroes.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!p.trimmed().isEmpty()) lista << p.trimmed();
        // A pair whose patterns are all blank adds nothing, and if every pair is blank the result
        // is empty.
        if (lista.isEmpty()) continue;
        filtros << QStringLiteral("%1 (%2)").arg(descricao, lista.join(QLatin1Char(' ')));
    }
    return filtros.join(QStringLiteral(";;"));
}

// Replaces "/", "\" and ":" with "_": "12/34" becomes "12_34".
QString nomePastaNIF(const QString &nif)
{
    QString nome = nif;
    for (QChar &ch : nome)
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch == QLatin1Char(':'))
            ch = QLatin1Char('_');
    if (nome == QLatin1String(".") || nome == QLatin1String("..")) nome = QStringLiteral("_");
    return nome;
}

// Adds one chosen file as the last row and makes it current, unless the dialog is cancelled, the
// file is a duplicate or it exceeds kTamanhoMaximoDocumento.
void TFVestralOrvela::InsereFicheiroLista(QListWidget *lista, int MaxItemLista)
{
    const bool umFicheiro = MaxItemLista == 1;
    // A list of one file must be emptied first.
    if (umFicheiro && lista->count() > 0) return;

    const QString ficheiro =
        Dialogs::openFileName(this, QStringLiteral("Selecionar ficheiro"), filtroDialogo(filtroDocumentos()),
                              QString(), Dialogs::kFicheirosDocumentos);
    if (ficheiro.isEmpty()) return;

    // JaConstanaLista shows its own message.
    if (!umFicheiro && JaConstanaLista(lista, ficheiro)) Abort();
    // FileSize gives -1 for a file that does not exist, so such a file never exceeds the limit.
    if (FileSize(ficheiro) > kTamanhoMaximoDocumento) {
        Dialogs::information(this, QStringLiteral("Ficheiro demasiado grande!"));
        Abort();
    }
    lista->addItem(ficheiro);
    lista->setCurrentRow(lista->count() - 1);
}

bool TFVestralOrvela::JaConstanaLista(QListWidget *lista, const QString &ficheiro)
{
    for (int row = 0; row < lista->count(); ++row) {
        if (lista->item(row)->text() == ficheiro) {
            Dialogs::information(this, QStringLiteral("Este ficheiro já se encontra na lista!"));
            return true;
        }
    }
    return false;
}

qint64 TFVestralOrvela::FileSize(const QString &ficheiro)
{
    const QFileInfo info(ficheiro);
    return info.exists() ? info.size() : -1;
}

// Removes the current item if it is selected, or else the first selected one. With neither,
// nothing is removed.
void TFVestralOrvela::ApagaItemLista(QListWidget *lista)
{
    QListWidgetItem *selecionado = lista->currentItem();
    if (!selecionado || !selecionado->isSelected()) {
        const QList<QListWidgetItem *> selecionados = lista->selectedItems();
        selecionado = selecionados.isEmpty() ? nullptr : selecionados.first();
    }
    if (selecionado) delete lista->takeItem(lista->row(selecionado));
    lista->setFocus(Qt::OtherFocusReason);
    // The last row becomes current, or none when the list is empty.
    if (lista->count() > 0)
        lista->setCurrentRow(lista->count() - 1);
    else
        lista->setCurrentRow(-1);
}

QString TFVestralOrvela::pastaDocumentos() const
{
    // Documents folder, then "Orvela", then the NIF as one folder name.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Orvela/") +
           nomePastaNIF(ENIF->text());
}

void TFVestralOrvela::AbrePastaFicheiros()
{
    // Neither checked nor created: the file manager shows what it shows for a missing folder.
    QDesktopServices::openUrl(QUrl::fromLocalFile(pastaDocumentos()));
}
