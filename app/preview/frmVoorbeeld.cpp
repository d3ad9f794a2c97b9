/*
 * Keeps a window with the rendered page in step with texts edited elsewhere. Text changes restart
 * a single-shot timer whose timeout renders; cursor moves store a part and a fraction, and scroll
 * at once unless a render is waiting, since that render scrolls by itself. Rendering fetches texts
 * and settings through the callbacks in source_, replaces the HTML and scrolls from the stored
 * fraction.
 */
#include "app/preview/frmVoorbeeld.h"

#include "app/preview/PreviewBrowser.h"
#include "kb/KnowledgeEdits.h"
#include "platform/clock/DateForms.h"
#include "platform/dao/DaoError.h"
#include "settings/SettingsRow.h"

#include <QDateTime>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

frmVoorbeeld::frmVoorbeeld(QWidget &owner, Source source)
    : QWidget(&owner, Qt::Window), owner_(owner), source_(std::move(source))
{
    setObjectName(QStringLiteral("frmVoorbeeld"));
    setWindowTitle(QStringLiteral("Voorbeeld"));
    // Dereferenced here, so source_.pending must be set despite its null default, and must outlive
    // the browser, which keeps a reference.
    browser_ = new PreviewBrowser(source_.database, *source_.pending, this);
    browser_->setObjectName(QStringLiteral("txtVoorbeeld"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    pause_.setSingleShot(true);
    pause_.setInterval(kPauseMs);
    connect(&pause_, &QTimer::timeout, this, &frmVoorbeeld::Render);
}

void frmVoorbeeld::TextsChanged()
{
    // A hidden window can skip this, because showEvent renders the current texts anyway.
    if (isVisible())
        pause_.start();
}

void frmVoorbeeld::FollowCursor(bool solution, int position, int length)
{
    solution_ = solution;
    // An empty part counts as its top, which also avoids dividing by zero; position 50 of 200
    // gives 0.25.
    fraction_ = length > 0 ? double(position) / length : 0;
    if (!pause_.isActive())
        ScrollToCursor();
}

void frmVoorbeeld::Render()
{
    pause_.stop();
    const PreviewTexts texts = source_.texts();
    QString header;
    QString footer;
    WebsiteSettings website;
    // Stays 0 when the application is not found or the database throws; the page is built all the
    // same.
    int ApplicatieID = 0;
    try {
        dao::Database &db = source_.database();
        // Without a readable settings row the page has no header and footer, as a run
        // would refuse it: the texts still show.
        if (const Result<SettingsRow> settings = ReadSettings(db)) {
            header = settings->paginaHeader;
            footer = settings->paginaFooter;
            if (settings->website)
                website = *settings->website;
        }
        if (const std::optional<kb::ApplicationRef> application = kb::FindApplication(db, texts.applicationName))
            ApplicatieID = application->id;
    } catch (const dao::DaoError &) {
    }
    // New HTML loses the scroll position; putting it back keeps the view in place when
    // ScrollToCursor finds no anchors and returns early.
    const int scrolled = browser_->verticalScrollBar()->value();
    browser_->setHtml(PreviewPageHtml(header, footer, website, texts, ApplicatieID,
                                      DateForms::GeneralDate(QDateTime::currentDateTime())));
    browser_->verticalScrollBar()->setValue(scrolled);
    ScrollToCursor();
    emit Rendered();
}

void frmVoorbeeld::ScrollToCursor()
{
    const int top = browser_->AnchorTop(solution_ ? kPreviewSolution : kPreviewElaboration);
    const int bottom = browser_->AnchorTop(solution_ ? kPreviewEnd : kPreviewSolution);
    // A missing end anchor gives -1, which the second test catches.
    if (top < 0 || bottom < top)
        return;
    // The place of the cursor in the middle of the view.
    const int at = top + int((bottom - top) * fraction_);
    // With top 400, bottom 800 and fraction 0.25, at is 500; a view 300 high then scrolls to 350.
    // The scroll bar clamps values outside its range.
    browser_->verticalScrollBar()->setValue(at - browser_->viewport()->height() / 2);
}

void frmVoorbeeld::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Placed at the first show only, so a window the user has moved stays there when shown again.
    if (!placed_) {
        placed_ = true;
        PlaceBesideOwner();
    }
    Render();
}

void frmVoorbeeld::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ScrollToCursor();
}

void frmVoorbeeld::PlaceBesideOwner()
{
    const QRect main = owner_.frameGeometry();
    const QScreen *screen = owner_.screen();
    const QRect room = screen ? screen->availableGeometry() : QRect(main.topLeft(), main.size() * 2);
    resize(std::max(400, main.width() * 3 / 4), main.height());
    // Right of the main window where there is room, else left of it, else as far right as fits.
    QPoint at(main.right() + 1, main.top());
    // QRect::right() is left + width - 1, hence the + 1 wherever an edge is compared or used.
    if (at.x() + width() > room.right() + 1) {
        if (main.left() - width() >= room.left())
            at.setX(main.left() - width());
        else
            at.setX(std::max(room.left(), room.right() + 1 - width()));
    }
    move(at);
}
