#include "overview/frmLijst.h"

#include "kb/Statements.h"
#include "overview/OverviewLayout.h"
#include "platform/dao/DaoError.h"
#include "platform/dao/Database.h"
#include "util/MsgBox.h"
#include "util/OwnedWindow.h"
#include "util/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr int kDesignClientWidth = 4680;
constexpr int kDesignClientHeight = 3180;

// A small sheet with lines, drawn once.
QIcon OverviewIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(5, 2, 22, 28);
    painter.setPen(QColor(0, 0, 128));
    for (int y = 8; y <= 24; y += 4)
        painter.drawLine(9, y, 23, y);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

frmLijst::frmLijst(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmLijst"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIcon(OverviewIcon());
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSortingEnabled(false);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List1->setDragEnabled(false);
    const double tpp = Twips::TwipsPerPixel(this);
    List1->setGeometry(Twips::ToPixels(TwipsRect{1800, 1320, 1215, 450}, tpp));
    resize(Twips::ToPixels(kDesignClientWidth, tpp), Twips::ToPixels(kDesignClientHeight, tpp));
}

frmLijst *frmLijst::ShowFor(dao::Database &dbHelp, QWidget *mainWindow)
{
    for (frmLijst *open : OwnedWindows<frmLijst>(mainWindow)) {
        if (open->unloading_)
            continue;
        BringForward(open);
        return open;
    }
    auto *window = new frmLijst;
    try {
        window->Form_Load(dbHelp, mainWindow);
    } catch (const dao::DaoError &error) {
        delete window;
        MsgBox::Show(QStringLiteral("Het overzicht kan niet worden geopend.\n") + error.Message(), QString(),
                     MsgBox::Icon::Warning, mainWindow);
        return nullptr;
    }
    BringForward(window);
    return window;
}

void frmLijst::Form_Load(dao::Database &dbHelp, QWidget *mainWindow)
{
    setWindowTitle(QStringLiteral("Aanwezige problemen en oplossingen"));
    lngOldParent = parentWidget();
    setParent(mainWindow, windowFlags() | Qt::Window);
    List1->clear();
    auto rs = dbHelp.OpenRecordset(kb::kSqlOverview);
    QStringList entries;
    while (!rs->Eof()) {
        // A missing title or application name shows as empty text; the row is still listed.
        entries << rs->Fields(0).Text() + QLatin1Char(' ') + rs->Fields(1).Text() + QStringLiteral("; ")
                       + rs->Fields(2).Text();
        rs->MoveNext();
    }
    rs->Close();
    List1->addItems(entries);
}

void frmLijst::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmLijst::Form_Resize()
{
    const double tpp = Twips::TwipsPerPixel(this);
    const QRect outer = frameGeometry();
    const TwipsRect list = OverviewLayout::ListRect(Twips::FromPixels(outer.width(), tpp),
                                                    Twips::FromPixels(outer.height(), tpp),
                                                    Twips::FromPixels(width(), tpp), Twips::FromPixels(height(), tpp));
    List1->setGeometry(Twips::ToPixels(list, tpp));
}

void frmLijst::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

void frmLijst::Form_Unload()
{
    unloading_ = true;
    setParent(lngOldParent, windowFlags() | Qt::Window);
}
