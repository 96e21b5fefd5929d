/*
 * Shows the program's About box: an icon, the version text in bold, the Copyleft line and two
 * links. refresh fills all of these from the settings. LinkLabel draws itself as a hyperlink,
 * changes colour under the mouse and emits clicked, which the box turns into openDocument calls.
 */
#include "app/AboutBox.h"

#include "base/Settings.h"
#include "widgets/Icons.h"
#include "widgets/OpenDocument.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvo::ui {

LinkLabel::LinkLabel(QWidget *parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    // setColor changes the palette's WindowText, the role QLabel draws its text with; blue until
    // the mouse enters.
    setColor(Qt::blue);
}

void LinkLabel::setColor(const QColor &c)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, c);
    setPalette(p);
}

void LinkLabel::enterEvent(QEnterEvent *e)
{
    setColor(QColor(128, 0, 128));
    QLabel::enterEvent(e);
}

void LinkLabel::leaveEvent(QEvent *e)
{
    setColor(Qt::blue);
    QLabel::leaveEvent(e);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *e)
{
    // Clicked fires only when the left button is released inside the label, so pressing and then
    // dragging out cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(e);
}

AboutBox::AboutBox(QWidget *parent)
    : QDialog(parent)
    , m_version(new QLabel)
    , m_copyleft(new QLabel)
    , m_web(new LinkLabel)
    , m_mail(new LinkLabel)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    auto *pic = new QLabel;
    pic->setPixmap(toolIcon(QStringLiteral("read")).pixmap(48, 48));
    pic->setAlignment(Qt::AlignTop);
    QFont big = m_version->font();
    big.setBold(true);
    m_version->setFont(big);
    m_copyleft->setWordWrap(true);
    auto *links = new QHBoxLayout;
    links->addWidget(m_web);
    links->addSpacing(24);
    links->addWidget(m_mail);
    links->addStretch(1);
    auto *text = new QVBoxLayout;
    text->addWidget(m_version);
    text->addWidget(m_copyleft);
    text->addSpacing(8);
    text->addLayout(links);
    auto *top = new QHBoxLayout;
    top->addWidget(pic);
    top->addLayout(text, 1);
    auto *ok = new QPushButton(QStringLiteral("O&K"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addSpacing(8);
    lay->addLayout(buttons);
    connect(m_web, &LinkLabel::clicked, this, [this] { openDocument(m_web->target(), this); });
    connect(m_mail, &LinkLabel::clicked, this, [this] {
        // A target with '@' and no ':' gains the mailto: prefix; a target that already holds a
        // scheme is passed unchanged.
        QString t = m_mail->target().trimmed();
        // A bare address is a mail address.
        if (t.contains(QLatin1Char('@')) && !t.contains(QLatin1Char(':')))
            t.prepend(QStringLiteral("mailto:"));
        openDocument(t, this);
    });
    // Filled now and again on every exec, since the settings may be loaded after the box is
    // created.
    refresh();
}

void AboutBox::refresh()
{
    const Settings &s = settings();
    m_version->setText(s.VersionText);
    m_copyleft->setText(s.Copyleft);
    // An empty Copyleft hides its label so it leaves no gap.
    m_copyleft->setVisible(!s.Copyleft.isEmpty());
    m_web->setText(s.LWeb);
    m_web->setTarget(s.Url);
    m_mail->setText(s.LMail);
    m_mail->setTarget(s.Mail);
    adjustSize();
    // The size is fixed to the new contents, at least 320 pixels wide, and redone on every refresh
    // so changed texts get a matching size.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

int AboutBox::exec()
{
    refresh();
    return QDialog::exec();
}

} // namespace kelvo::ui
