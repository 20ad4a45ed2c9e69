/*
 * Routes file addresses to one shared object that only records them.
 */
#include "OpenedFiles.h"

#include <QDesktopServices>
#include <QObject>

namespace {

class FileOpenNotes : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

FileOpenNotes &notes()
{
    static FileOpenNotes object;
    return object;
}

} // namespace

void GuardOpenedFiles()
{
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &notes(), "open");
}

QList<QUrl> TakeOpenedFiles()
{
    // Hands over the list and leaves an empty one, so each address is reported once.
    return std::exchange(notes().opened, {});
}

#include "OpenedFiles.moc"
