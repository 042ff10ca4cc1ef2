#include "FimEdicao.h"

#include "Widgets.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>

namespace {

// Qt reports the end of an edit on focus loss only when the text changed; the marks are set
// every time the field is left.
class FimEdicao : public QObject
{
public:
    FimEdicao(QLineEdit *edit, std::function<void()> handler) : QObject(edit), m_handler(std::move(handler))
    {
        edit->installEventFilter(this);
        QObject::connect(edit, &QLineEdit::editingFinished, this, [this] { m_handler(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A context menu opening over the field does not leave it.
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            m_handler();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_handler;
};

} // namespace

void aoTerminarEdicao(QLineEdit *edit, const std::function<void()> &handler)
{
    new FimEdicao(edit, handler);
}

void terminaEdicaoEmCurso(QWidget *janela)
{
    QWidget *foco = QApplication::focusWidget();
    if (!foco || !janela || foco->window() != janela->window()) return;
    // The inner edit of a number or date box stands for its box.
    for (QWidget *w = foco; w && w != janela; w = w->parentWidget()) {
        if (auto *numero = qobject_cast<NumberBox *>(w)) {
            if (!numero->isReadOnly()) numero->confirmaEdicao();
            return;
        }
        if (auto *caixa = qobject_cast<QAbstractSpinBox *>(w)) {
            if (!caixa->isReadOnly()) caixa->interpretText();
            return;
        }
    }
    // A text box holds its text already; what leaving it runs (its marks) runs now.
    if (auto *edit = qobject_cast<QLineEdit *>(foco); edit && !edit->isReadOnly())
        emit edit->editingFinished();
}

void repoeFoco(QWidget *janela, QWidget *antes)
{
    if (!antes || !janela || antes->window() != janela->window()) return;
    if (!antes->isVisible() || !antes->isEnabled() || !(antes->focusPolicy() & Qt::TabFocus)) return;
    QWidget *agora = janela->window()->focusWidget();
    if (agora == antes) return;
    if (agora && !qobject_cast<ImageButton *>(agora)) return;
    antes->setFocus(Qt::OtherFocusReason);
}
