#include "FimEdicao.h"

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
