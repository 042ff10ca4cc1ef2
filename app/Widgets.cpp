#include "Widgets.h"

#include "Cores.h"
#include "Formatos.h"

#include <QAction>
#include <QCalendarWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>

#include <memory>

NumberBox::NumberBox(QWidget *parent) : QDoubleSpinBox(parent)
{
    setMinimum(0);
    setDecimals(0);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setKeyboardTracking(false);
}

void NumberBox::setNumber(double v)
{
    setValue(static_cast<double>(static_cast<float>(v)));
}

void NumberBox::clear()
{
    setValue(0);
}

QString DateBox::shortDateFormat()
{
    return formatoDataCurta();
}

DateBox::DateBox(QWidget *parent) : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(shortDateFormat());
    setMinimumDate(emptyMarker());
    // The minimum date stands for "no date" and shows as nothing.
    setSpecialValueText(QStringLiteral(" "));
    clearDate();
    // The calendar of an empty box opens on today's month, not on the empty marker's.
    calendarWidget()->installEventFilter(this);
}

void DateBox::stepBy(int steps)
{
    if (isEmpty()) {
        setDate(QDate::currentDate());
        return;
    }
    QDateEdit::stepBy(steps);
}

bool DateBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == calendarWidget() && event->type() == QEvent::Show && isEmpty()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

QDate DateBox::emptyMarker()
{
    return QDate(1752, 9, 14);
}

bool DateBox::isEmpty() const
{
    return date() == emptyMarker();
}

QString DateBox::dateText() const
{
    return textoDataCurta(dateValue());
}

void DateBox::setDateText(const QString &text)
{
    setDateValue(leDataCurta(text));
}

void DateBox::setDateValue(const QDate &d)
{
    setDate(d.isValid() && d > emptyMarker() ? d : emptyMarker());
}

QDate DateBox::dateValue() const
{
    return isEmpty() ? QDate() : date();
}

void DateBox::clearDate()
{
    setDate(emptyMarker());
}

namespace {

// Pasting into a filtered edit: the keyboard, the context menu and the middle button.
class ColaFiltrado : public QObject
{
public:
    ColaFiltrado(QLineEdit *edit, const QString &permitidos) : QObject(edit), m_permitidos(permitidos) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *edit = static_cast<QLineEdit *>(watched);
        if (edit->isReadOnly()) return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
                cola(edit, QClipboard::Clipboard);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton &&
                QGuiApplication::clipboard()->supportsSelection()) {
                cola(edit, QClipboard::Selection);
                return true;
            }
            break;
        case QEvent::ContextMenu: {
            std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
            if (auto *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"))) {
                paste->disconnect();
                connect(paste, &QAction::triggered, edit,
                        [this, edit] { cola(edit, QClipboard::Clipboard); });
            }
            menu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        default:
            break;
        }
        return false;
    }

private:
    void cola(QLineEdit *edit, QClipboard::Mode mode) const
    {
        edit->insert(filtraCaracteres(QGuiApplication::clipboard()->text(mode), m_permitidos));
    }

    QString m_permitidos;
};

} // namespace

QString filtraCaracteres(const QString &text, const QString &permitidos)
{
    QString kept;
    for (const QChar c : text)
        if (permitidos.contains(c)) kept.append(c);
    return kept;
}

void aplicaFiltroCaracteres(QLineEdit *edit, const QString &permitidos)
{
    const QRegularExpression re(QStringLiteral("[%1]*").arg(QRegularExpression::escape(permitidos)));
    edit->setValidator(new QRegularExpressionValidator(re, edit));
    edit->installEventFilter(new ColaFiltrado(edit, permitidos));
}

namespace {

// Lays out a tab bar's tabs again now. Qt loses a visibility change of a tab made while the
// bar is hidden (a later change of another tab clears the pending layout), which leaves a
// visible tab with no place on the bar: it is neither drawn nor clickable.
void refazBarra(QTabBar *bar)
{
    if (bar->count() > 0 && bar->isVisible()) bar->setTabText(0, bar->tabText(0));
}

class RefazAoMostrar : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) refazBarra(static_cast<QTabBar *>(watched));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TabPage::TabPage(QTabWidget *tabs, const QString &name, const QString &caption) : QWidget(tabs), m_tabs(tabs)
{
    setObjectName(name);
    tabs->addTab(this, caption);
    QTabBar *bar = tabs->tabBar();
    if (!bar->property("orvelaRefazAoMostrar").toBool()) {
        bar->setProperty("orvelaRefazAoMostrar", true);
        bar->installEventFilter(new RefazAoMostrar(bar));
    }
}

QString TabPage::caption() const
{
    return m_tabs ? m_tabs->tabText(m_tabs->indexOf(const_cast<TabPage *>(this))) : QString();
}

void TabPage::setCaption(const QString &caption)
{
    if (m_tabs) m_tabs->setTabText(m_tabs->indexOf(this), caption);
}

void TabPage::setPageVisible(bool visible)
{
    m_visible = visible;
    if (!m_tabs) return;
    m_tabs->setTabVisible(m_tabs->indexOf(this), visible);
    refazBarra(m_tabs->tabBar());
}

void TabPage::activate()
{
    if (m_tabs) m_tabs->setCurrentWidget(this);
}

ImageButton::ImageButton(QWidget *parent) : Imagem(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
    // Reached with Tab, so that every command can be given without a mouse; a click leaves
    // the focus where it was, so the field being typed in is not left by a click.
    setFocusPolicy(Qt::TabFocus);
}

void ImageButton::click()
{
    if (isEnabled()) emit clicked();
}

void ImageButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
    Imagem::mouseReleaseEvent(event);
}

void ImageButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            event->accept();
            click();
            return;
        }
        break;
    default:
        break;
    }
    Imagem::keyPressEvent(event);
}

void ImageButton::paintEvent(QPaintEvent *event)
{
    Imagem::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    QPen pen(Cores::marcaFoco(), 2, Qt::DashLine);
    painter.setPen(pen);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
}

QHBoxLayout *botoesCancelaOK(QDialog *dialogo, QPushButton *&cancela, const QString &nomeCancela,
                             QPushButton *&ok, const QString &nomeOK)
{
    cancela = new QPushButton(QStringLiteral("Cancelar"), dialogo);
    cancela->setObjectName(nomeCancela);
    cancela->setAutoDefault(false);
    ok = new QPushButton(QStringLiteral("OK"), dialogo);
    ok->setObjectName(nomeOK);
    ok->setDefault(true);
    QObject::connect(cancela, &QPushButton::clicked, dialogo, &QDialog::reject);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(cancela);
    botoes->addWidget(ok);
    return botoes;
}
