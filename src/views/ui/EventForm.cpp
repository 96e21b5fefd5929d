/*
 * Shows one device's event archive as a fixed read-only grid and exports that grid to a workbook.
 * LoadData stores the timer image, device number and type, turns the image into a header row and
 * data rows with EventGrid, and fills the table. A label explains when the image holds no archive.
 * The print action reuses the cached grid texts, writes a new file in the reports folder named
 * from the device number and now(), logs the outcome and hands the file to openFile.
 */
#include "views/ui/EventForm.h"

#include "base/MessageLog.h"
#include "widgets/Icons.h"
#include "widgets/OpenDocument.h"
#include "widgets/StatWindow.h"
#include "archive/EventArchive.h"
#include "archive/Family.h"
#include "reports/EventExport.h"
#include "base/ProgramFolders.h"
#include "reports/ReportPaths.h"
#include "reports/ReportTypes.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {
// Pixel sizes: column 1 uses the wider date width, every other column uses ColWidth.
constexpr int ColWidth = 88;
constexpr int DateColWidth = 154;
constexpr int RowHeight = 18;
} // namespace

TEvtForm::TEvtForm(QWidget *parent)
    : QWidget(parent)
    , openFile([](const QString &path, QWidget *w) { return openDocument(path, w); })
    , now([] { return QDateTime::currentDateTime(); })
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("EvtForm"));
    setWindowTitle(QStringLiteral("Архив событий"));

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    TBPrint = ToolBar1->addAction(toolIcon(QStringLiteral("excel")), QStringLiteral("Печать"));
    TBPrint->setObjectName(QStringLiteral("TBPrint"));
    TBPrint->setToolTip(QStringLiteral("Печать"));
    connect(TBPrint, &QAction::triggered, this, &TEvtForm::TBPrintClick);

    LEmpty = new QLabel(this);
    LEmpty->setObjectName(QStringLiteral("LEmpty"));
    LEmpty->setWordWrap(true);
    LEmpty->setContentsMargins(6, 4, 6, 4);
    LEmpty->hide();

    // The row and column counts are set once here; LoadData fills items but never resizes the
    // grid.
    StringGrid = new QTableWidget(EventArchive::Count, EventArchive::Columns, this);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->verticalHeader()->hide();
    StringGrid->verticalHeader()->setDefaultSectionSize(RowHeight);
    StringGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid->horizontalHeader()->setDefaultSectionSize(ColWidth);
    StringGrid->horizontalHeader()->setHighlightSections(false);
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid->setWordWrap(false);
    for (int c = 0; c < EventArchive::Columns; ++c)
        StringGrid->setColumnWidth(c, c == 1 ? DateColWidth : ColWidth);

    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(ToolBar1);
    l->addWidget(LEmpty);
    l->addWidget(StringGrid);

    // The starting width covers every column, the always-shown vertical scroll bar and both frame
    // edges.
    const int width = ColWidth * (EventArchive::Columns - 1) + DateColWidth
                      + StringGrid->verticalScrollBar()->sizeHint().width() + 2 * StringGrid->frameWidth();
    resize(width, 480);
    // The constructor loads an empty image; the label stays hidden because it shows only for a
    // non-empty image.
    LoadData(QByteArray(), 0, 0);
}

void TEvtForm::LoadData(StatWindow &source)
{
    LoadData(source.rtcImage(), source.devNumber(), source.devType());
}

void TEvtForm::LoadData(const QByteArray &rtc, uint32_t devNum, int devType)
{
    RTCbuff = rtc;
    DevNum = devNum;
    DevType = devType;
    setWindowTitle(QStringLiteral("Архив событий - прибор №") + QString::number(DevNum));
    // Row 0 of m_cells is the header, and data row r goes to grid row r-1.
    m_cells = EventGrid(RTCbuff);

    StringGrid->setHorizontalHeaderLabels(m_cells.value(0));
    for (int c = 0; c < EventArchive::Columns; ++c)
        if (QTableWidgetItem *h = StringGrid->horizontalHeaderItem(c))
            h->setToolTip(EventColumnHint(c));
    // Column 0 cells take the button colour, setting them apart from the data.
    const QBrush fixed = palette().button();
    for (int r = 1; r < m_cells.size(); ++r)
        for (int c = 0; c < EventArchive::Columns; ++c) {
            // value(c) yields an empty text when a row is shorter than the column count.
            auto *item = new QTableWidgetItem(m_cells[r].value(c));
            item->setToolTip(EventCellHint(c, m_cells[r].value(c)));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (c == 0)
                item->setBackground(fixed);
            StringGrid->setItem(r - 1, c, item);
        }

    const FamilyDescriptor *family = FamilyOf(DevType);
    // The archive counts as kept only when the family is known and flags one.
    const bool kept = family && family->eventArchive;
    if (!kept)
        LEmpty->setText(QStringLiteral("В этом файле нет архива событий: он есть только у приборов ФЛК-386."));
    else
        LEmpty->setText(QStringLiteral("В этом файле нет архива событий: его область пуста. Архив событий есть "
                                       "только у приборов ФЛК-386 и читается вместе со всей статистикой (чтение "
                                       "всех страниц)."));
    // The label appears only for a loaded image, either when the family keeps no archive or when
    // its archive area is empty.
    LEmpty->setVisible(!RTCbuff.isEmpty() && (!kept || EventAreaEmpty(RTCbuff)));
}

QList<QStringList> TEvtForm::gridTexts() const
{
    return m_cells;
}

void TEvtForm::TBPrintClick()
{
    // A workbook of 256 empty rows would look like a printed archive.
    if (const QString why = NoEventArchiveReason(RTCbuff, DevType); !why.isEmpty()) {
        messageLog().AddEvent(why);
        return;
    }
    QString path = EventExportPath(reportsFolder(), DevNum, now());
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Passing &path lets the export write back the path it actually used, which is then logged and
    // opened.
    const bool ok = ExportEvents(m_cells, DevNum, path, &error, FileName::New, &path);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        messageLog().AddEvent(ReportErrorText(error));
        return;
    }
    // Set only on success, so a failed print leaves the previous path.
    m_lastExport = path;
    messageLog().AddEvent(ReportDoneText(path));
    if (openFile)
        openFile(path, this);
}

} // namespace kelvo::ui
