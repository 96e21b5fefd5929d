#pragma once
// TTIForm: the setup table ("Настроечная таблица") of a statistics window's
// image: the grid of systems and channels, and the scheme pictures of the
// systems. Works on its own copy of the timer image.
#include "archive/SetupTable.h"

#include <QByteArray>
#include <QWidget>
#include <array>

class QLabel;
class QTabWidget;
class QTableWidget;

namespace kelvo::ui {

class StatWindow;

class TTIForm : public QWidget
{
    Q_OBJECT
public:
    explicit TTIForm(QWidget *parent = nullptr);

    // Fills the window from the source's timer image and family code.
    void LoadData(StatWindow &source);
    void LoadData(const QByteArray &rtc, int devType);

    QByteArray RTCBuff;
    int DevType = 0;
    TSetupTable Table;

    QTabWidget *PageControl1 = nullptr;
    QTableWidget *TIStringGrid = nullptr;
    std::array<QLabel *, 6> Img{};
    std::array<QLabel *, 6> L{};

    // The scheme picture of system i + 1 enlarged in a window of its own (a
    // double click on the picture); null when that system has no picture.
    QWidget *showEnlarged(int i);
    static constexpr int EnlargeFactor = 3;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    void fillGrid();
    int usedRows() const;
    void fillPictures();
    void closeForm();

    qreal m_pictureRatio = 0;
};


} // namespace kelvo::ui
