#pragma once
// Qt's rich text showing a page of the site, its images taken from the knowledge base (or
// from the images waiting for a save) and the modern form's style sheet from the program,
// through the document's resource loading, never from files: the preview shows what a run
// would publish, before any run.
#include "kb/PendingImages.h"
#include "platform/dao/Database.h"

#include <QHash>
#include <QImage>
#include <QTextBrowser>
#include <functional>

class PreviewBrowser : public QTextBrowser {
    Q_OBJECT
public:
    PreviewBrowser(std::function<dao::Database &()> database, const kb::PendingImages &pending, QWidget *parent);

    // The top of the named anchor in document coordinates; -1 when the page has none.
    int AnchorTop(const QString &name) const;

    QVariant loadResource(int type, const QUrl &name) override;

private:
    std::function<dao::Database &()> database_;
    const kb::PendingImages &pending_;
    // Decoded once: the page is laid out anew at every keystroke. Stored images never change.
    QHash<int, QImage> stored_;
    QHash<QString, QImage> waiting_;  // by Sha256
};
