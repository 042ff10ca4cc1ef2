#include "Widgets.h"

#include "Formatos.h"

#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QTabWidget>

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

TabPage::TabPage(QTabWidget *tabs, const QString &name, const QString &caption) : QWidget(tabs), m_tabs(tabs)
{
    setObjectName(name);
    tabs->addTab(this, caption);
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
    if (m_tabs) m_tabs->setTabVisible(m_tabs->indexOf(this), visible);
}

void TabPage::activate()
{
    if (m_tabs) m_tabs->setCurrentWidget(this);
}

ImageButton::ImageButton(QWidget *parent) : Imagem(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignCenter);
}

void ImageButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled())
        emit clicked();
    Imagem::mouseReleaseEvent(event);
}
