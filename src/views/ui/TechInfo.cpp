/*
 * Shows a setup table decoded from a copy of a timer image, on two tabs: a text grid and up to six
 * scheme pictures. `LoadData` stores the image, decodes it into `Table`, then refills the grid and
 * the pictures. `fillGrid` gives the grid a fixed size that fits its text, and `fillPictures` then
 * sizes the whole window from that grid, so the grid must be filled first. An event filter on
 * every child widget lets Esc close the window wherever the focus is, and lets a double click on a
 * picture open it enlarged. `showEvent` redraws the pictures when the screen's pixel ratio differs
 * from the one they were drawn at.
 */
#include "views/ui/TechInfo.h"

#include "widgets/StatWindow.h"
#include "archive/Families.h"
#include "options/FromSettings.h"
#include "views/ui/SchemePictures.h"

#include <algorithm>

#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QKeyEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {
// These widths, heights and margins feed both the layouts and the size sums in `fillGrid` and
// `fillPictures`, so a change here changes both together.
constexpr int InfoColWidth = 80;
constexpr int InfoRowHeight = 18;
constexpr int GridMargin = 4;
constexpr int PageMargin = 12;
constexpr int PictureGap = 16;

// Cells of the first row and column look like fixed cells: the face of a button.
void markFixed(QTableWidgetItem *item, const QPalette &pal)
{
    item->setBackground(pal.button());
    item->setForeground(pal.buttonText());
    // Enabled only, not selectable, so a selection can never land on a header cell.
    item->setFlags(Qt::ItemIsEnabled);
}
} // namespace

TTIForm::TTIForm(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TIForm"));
    setWindowTitle(QStringLiteral("Настроечная таблица"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto *page1 = new QWidget;
    page1->setObjectName(QStringLiteral("TabSheet1"));
    // Made with the largest column count; `fillGrid` cuts it down to the decoded table's
    // `ColCount`.
    TIStringGrid = new QTableWidget(TSetupTable::Rows, TSetupTable::MaxCols, page1);
    TIStringGrid->setObjectName(QStringLiteral("TIStringGrid"));
    TIStringGrid->horizontalHeader()->hide();
    TIStringGrid->verticalHeader()->hide();
    TIStringGrid->horizontalHeader()->setDefaultSectionSize(InfoColWidth);
    TIStringGrid->verticalHeader()->setMinimumSectionSize(InfoRowHeight);
    TIStringGrid->verticalHeader()->setDefaultSectionSize(InfoRowHeight);
    // A fixed row height is needed: `fillGrid` takes the grid height as `InfoRowHeight` times the
    // rows in use, which holds only if no row grows.
    TIStringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    TIStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TIStringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TIStringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TIStringGrid->setWordWrap(false);
    auto *l1 = new QVBoxLayout(page1);
    l1->setContentsMargins(GridMargin, GridMargin, GridMargin, GridMargin);
    l1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l1->addWidget(TIStringGrid);
    PageControl1->addTab(page1, QStringLiteral("Информация"));

    auto *page2 = new QWidget;
    page2->setObjectName(QStringLiteral("TabSheet2"));
    auto *l2 = new QGridLayout(page2);
    l2->setContentsMargins(PageMargin, PageMargin, PageMargin, PageMargin);
    l2->setHorizontalSpacing(PictureGap);
    l2->setVerticalSpacing(4);
    for (int i = 0; i < 6; ++i) {
        Img[i] = new QLabel(page2);
        Img[i]->setObjectName(QStringLiteral("Img%1").arg(i + 1));
        Img[i]->setFixedSize(SchemeWidth, SchemeHeight);
        L[i] = new QLabel(QStringLiteral("Система %1").arg(i + 1), page2);
        L[i]->setObjectName(QStringLiteral("L%1").arg(i + 1));
        L[i]->setAlignment(Qt::AlignHCenter);
        // Each system takes a picture row and a label row below it: systems 1–3 fill rows 0–1 and
        // systems 4–6 fill rows 2–3. Example: i = 4 gives row 2 and column 1 for the picture, and
        // row 3 for its label.
        const int row = (i / 3) * 2, col = i % 3;
        l2->addWidget(Img[i], row, col, Qt::AlignHCenter | Qt::AlignBottom);
        l2->addWidget(L[i], row + 1, col, Qt::AlignHCenter | Qt::AlignTop);
    }
    // The stretch goes to the empty row 4 and column 3, so extra space gathers there and the
    // pictures stay packed at the top left.
    l2->setRowStretch(4, 1);
    l2->setColumnStretch(3, 1);
    PageControl1->addTab(page2, QStringLiteral("Теплотехнические схемы"));

    auto *top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(PageControl1);

    // Esc closes the window wherever the focus is: the form sees the keys first.
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    // Filled from the default `Table` so that the window has a size before any `LoadData`.
    fillGrid();
    fillPictures();
}

void TTIForm::LoadData(StatWindow &source)
{
    LoadData(source.rtcImage(), source.devType());
}

void TTIForm::LoadData(const QByteArray &rtc, int devType)
{
    RTCBuff = rtc;
    DevType = devType;
    // The form's own copy in `RTCBuff` is decoded. The family names are read from the current
    // settings on each load.
    Table = DecodeSetupTable(RTCBuff, DevType, FamilyNames(familyOptionsFromSettings()));
    setWindowTitle(Table.Caption);
    fillGrid();
    fillPictures();
    // Each load starts on the grid tab.
    PageControl1->setCurrentIndex(0);
}

void TTIForm::fillGrid()
{
    QTableWidget *g = TIStringGrid;
    // Only the column count follows the table. The row count stays `TSetupTable::Rows`, and rows
    // past the used ones are hidden further down.
    g->setColumnCount(Table.ColCount);
    const QPalette pal = palette();
    for (int r = 0; r < TSetupTable::Rows; ++r)
        for (int c = 0; c < Table.ColCount; ++c) {
            auto *item = new QTableWidgetItem(Table.Cells[r][c]);
            // Row 0 and column 0 are the header cells; all other cells can be selected but not
            // edited.
            if (r == 0 || c == 0)
                markFixed(item, pal);
            else
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            g->setItem(r, c, item);
        }
    // Columns are 80 pixels, wider where a text would be cut.
    // Measured over every row: the view's own measure sees only the rows in
    // view, and a window not shown yet has hardly any.
    const QFontMetrics fm(g->font());
    constexpr int CellPadding = 12;
    for (int c = 0; c < Table.ColCount; ++c) {
        int w = InfoColWidth;
        for (int r = 0; r < TSetupTable::Rows; ++r)
            w = std::max(w, fm.horizontalAdvance(Table.Cells[r][c]) + CellPadding);
        g->setColumnWidth(c, w);
    }
    int width = 0;
    for (int c = 0; c < Table.ColCount; ++c)
        width += g->columnWidth(c);
    // No blank rows under the last one that says something.
    const int rows = usedRows();
    for (int r = 0; r < TSetupTable::Rows; ++r)
        g->setRowHidden(r, r >= rows);
    // The window is as large as its grid: every cell in view, no scrolling.
    const int frame = 2 * g->frameWidth();
    // Only the rows in use count toward the height, because the hidden rows take no space.
    g->setFixedSize(width + frame, InfoRowHeight * rows + frame);
}

// Rows up to the last one with a label or a value ("---" is no value).
int TTIForm::usedRows() const
{
    // Starts at 1, so at least the top row stays visible even when every cell is blank. Example:
    // if the last real text is in row 5, the result is 6; blank cells and "---" cells below that
    // are ignored.
    int used = 1;
    for (int r = 0; r < TSetupTable::Rows; ++r)
        for (int c = 0; c < Table.ColCount; ++c) {
            const QString t = Table.Cells[r][c].trimmed();
            if (!t.isEmpty() && t != QLatin1String("---"))
                used = r + 1;
        }
    return used;
}

QWidget *TTIForm::showEnlarged(int i)
{
    // Returns null, and opens nothing, for an index outside 0..5 or for a system whose picture
    // number is negative.
    if (i < 0 || i >= 6 || Table.Picture[i] < 0)
        return nullptr;
    auto *view = new QDialog(this);
    view->setObjectName(QStringLiteral("SchemeView"));
    view->setAttribute(Qt::WA_DeleteOnClose);
    // The title adds row 1, column i + 1 to the label text; column 0 is the header column.
    view->setWindowTitle(L[i]->text() + QStringLiteral(" - ") + Table.Cells[1][i + 1]);
    // Drawn again at the larger size: our pictures are drawings, not bitmaps.
    const qreal dpr = devicePixelRatioF();
    QPixmap big = schemePixmap(Table.Picture[i], dpr * EnlargeFactor);
    // Setting the ratio back to the screen's ratio makes the pixmap's logical size its pixel size
    // divided by that ratio, so it stays sharp on high-density screens.
    big.setDevicePixelRatio(dpr);
    auto *picture = new QLabel(view);
    picture->setObjectName(QStringLiteral("SchemeViewPicture"));
    picture->setPixmap(big);
    auto *lay = new QVBoxLayout(view);
    lay->addWidget(picture);
    view->show();
    return view;
}

void TTIForm::fillPictures()
{
    const qreal dpr = devicePixelRatioF();
    // Stored so that `showEvent` can tell when the window has moved to a screen with another
    // ratio.
    m_pictureRatio = dpr;
    for (int i = 0; i < 6; ++i) {
        const int picture = Table.Picture[i];
        const bool shown = picture >= 0;
        L[i]->setVisible(shown);
        Img[i]->setVisible(shown);
        if (shown) {
            Img[i]->setPixmap(schemePixmap(picture, dpr));
            // The tooltip is the grid's row 1 text for this system; column i + 1 belongs to system
            // i + 1.
            Img[i]->setToolTip(Table.Cells[1][i + 1]);
        } else {
            Img[i]->clear();
        }
    }
    // Fixed size: the larger of the two pages, the pictures' page counted
    // with all six places so that it does not jump with the systems shown.
    const int label = L[0]->sizeHint().height();
    // The picture page is counted with all six places, label heights included, whether they are
    // shown or not. Example: picture rows need 2 × (`SchemeHeight` + 4 + label) + 4 + 24 pixels.
    const QSize pictures(3 * SchemeWidth + 2 * PictureGap + 2 * PageMargin,
                         2 * (SchemeHeight + 4 + label) + 4 + 2 * PageMargin);
    const QSize grid = TIStringGrid->size() + QSize(2 * GridMargin, 2 * GridMargin);
    // Adds room for the tab widget's frame on both sides, plus two pixels.
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
    setFixedSize(std::max(grid.width(), pictures.width()) + frame,
                 std::max(grid.height(), pictures.height()) + PageControl1->tabBar()->sizeHint().height() + frame);
}

bool TTIForm::eventFilter(QObject *obj, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape) {
        closeForm();
        return true;
    }
    // The event is consumed even when `showEnlarged` opens nothing. A hidden picture gets no
    // clicks anyway.
    if (e->type() == QEvent::MouseButtonDblClick)
        for (int i = 0; i < 6; ++i)
            if (obj == Img[i]) {
                showEnlarged(i);
                return true;
            }
    return QWidget::eventFilter(obj, e);
}

void TTIForm::keyPressEvent(QKeyEvent *e)
{
    // Handles Esc when the form itself has the focus, which the filter on its children does not
    // see.
    if (e->key() == Qt::Key_Escape) {
        closeForm();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TTIForm::closeForm()
{
    // Inside an MDI area the subwindow is closed, so its frame goes away with the form instead of
    // staying empty.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void TTIForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The pictures follow the pixel ratio of the screen the window is on.
    if (devicePixelRatioF() != m_pictureRatio)
        fillPictures();
}

} // namespace kelvo::ui
