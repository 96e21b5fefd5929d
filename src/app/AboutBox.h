#pragma once
// The About box: version text, the Copyleft line and two links from settings.
#include <QDialog>
#include <QLabel>

namespace kelvo::ui {

// A label that opens a target when clicked and turns purple under the mouse.
class LinkLabel : public QLabel
{
    Q_OBJECT
public:
    explicit LinkLabel(QWidget *parent = nullptr);
    void setTarget(const QString &target) { m_target = target; }
    QString target() const { return m_target; }

signals:
    void clicked();

protected:
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void setColor(const QColor &c);
    QString m_target;
};

class AboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit AboutBox(QWidget *parent = nullptr);
    // Takes the texts from the settings (they are loaded after creation).
    void refresh();
    int exec() override;

    QLabel *versionLabel() const { return m_version; }
    QLabel *copyleftLabel() const { return m_copyleft; }
    LinkLabel *webLabel() const { return m_web; }
    LinkLabel *mailLabel() const { return m_mail; }

private:
    QLabel *m_version;
    QLabel *m_copyleft;
    LinkLabel *m_web;
    LinkLabel *m_mail;
};

} // namespace kelvo::ui
