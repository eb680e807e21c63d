#include "clistwidgetuse.h"

#include "cclient.h"
#include "cinitlanguage.h"
#include "modalseam.h"
#include "recordslog.h"
#include "savedfile.h"
#include "textroom.h"
#include "thumbnailreader.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The item data roles that hold a picture's bytes and, for a picture of the folder, its file.
const int BytesRole = Qt::UserRole + 1;
const int FileRole = Qt::UserRole + 2;
const QString kForbidden = QStringLiteral("<>\\/*?\"|");
// The one viewer copy of earlier versions, still left in picture folders: never listed.
const QString kOldViewerCopy = QStringLiteral("tmp.%1").arg(QLatin1String("jpg"));

// Picture names have no spaces: the caption may break after each underscore, as a space would
// let it. Only what is drawn changes; the item text stays the picture's name.
QString breakableName(QString name)
{
    return name.replace(QLatin1Char('_'), QStringLiteral("_\u200B"));
}

class CaptionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = breakableName(option->text);
    }
};

} // namespace

CListWidgetUse::CListWidgetUse(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setIconSize(QSize(IconSide, IconSide));
    m_list->setViewMode(QListView::IconMode);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(20);
    // Colours come from the skin; a name wider than its thumbnail wraps onto more lines.
    m_list->setStyleSheet(QStringLiteral(
        "QListWidget{border:none; outline:0px; }"
        "QListWidget::Item{padding-left:0px;padding-top:%1px; padding-bottom:%2px;}")
                              .arg(int(PaddingTop))
                              .arg(int(PaddingBottom)));
    m_list->setWordWrap(true);
    m_list->setItemDelegate(new CaptionDelegate(m_list));
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CListWidgetUse::enlargeImage);
    m_reader = new ThumbnailReader(this);
    connect(m_reader, &ThumbnailReader::thumbnailRead, this, &CListWidgetUse::onThumbnailRead, Qt::QueuedConnection);
}

CListWidgetUse::~CListWidgetUse()
{
    // A viewer still showing a copy keeps what it read; the folder keeps no copy.
    for (const QString &path : qAsConst(m_viewerCopies))
        if (QFile::exists(path) && !QFile::remove(path))
            qCDebug(lcRecords) << "viewer copy not removed:" << path;
}

QString CListWidgetUse::cleanName(const QString &name)
{
    QString cleaned = name;
    for (QChar &c : cleaned)
        if (kForbidden.contains(c))
            c = QLatin1Char('_');
    return cleaned;
}

QString CListWidgetUse::pictureFolder()
{
    return CClient::instance()->localSettings().PicPath;
}

QString CListWidgetUse::viewerCopyPath(const QByteArray &bytes)
{
    // Named by the picture's bytes: a viewer still showing one picture keeps it when another
    // is opened. The leading dot keeps the copies out of the local listing.
    const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16);
    return QDir::fromNativeSeparators(pictureFolder() + QStringLiteral("/.tmp-") + QString::fromLatin1(key)
                                      + QStringLiteral(".jpg"));
}

QSize CListWidgetUse::thumbnailSize() const
{
    // The icons have shown every picture in the shape of 1080 x 960, whatever its own.
    return QSize(1080, 960).scaled(QSize(IconSide, IconSide) * devicePixelRatioF(), Qt::KeepAspectRatio);
}

void CListWidgetUse::addPicture(const QByteArray &bytes, const QString &name)
{
    const QString text = cleanName(name);
    const QImage thumbnail = ThumbnailReader::readScaled(bytes, thumbnailSize());
    auto *item = new QListWidgetItem(m_list);
    if (!thumbnail.isNull())
        item->setIcon(QIcon(QPixmap::fromImage(thumbnail)));
    item->setText(text);
    item->setToolTip(plainTip(text));
    item->setSizeHint(itemSize(item));
    item->setData(BytesRole, bytes);
}

QByteArray CListWidgetUse::bytesOf(const QListWidgetItem *item) const
{
    if (!item)
        return QByteArray();
    const QVariant kept = item->data(BytesRole);
    if (kept.isValid())
        return kept.toByteArray();
    QFile file(item->data(FileRole).toString());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray CListWidgetUse::pictureBytes(int row) const
{
    return bytesOf(m_list->item(row));
}

int CListWidgetUse::pictureCount() const
{
    int n = 0;
    for (int row = 0; row < m_list->count(); ++row) {
        const QListWidgetItem *item = m_list->item(row);
        n += item->data(BytesRole).isValid() || item->data(FileRole).isValid() ? 1 : 0;
    }
    return n;
}

QSize CListWidgetUse::itemSize(const QListWidgetItem *item) const
{
    // The item's padding, the room the style keeps for an icon (whatever the picture's shape)
    // and every line of the wrapped name.
    m_list->ensurePolished();
    const QFontMetrics fm(m_list->font());
    const QRect room(0, 0, IconSide - 2 * TextMargin, 100 * fm.lineSpacing());
    const int lines =
        qMax(1, fm.boundingRect(room, Qt::TextWordWrap, breakableName(item->text())).height() / fm.lineSpacing());
    return QSize(IconSide, PaddingTop + IconSide + 2 * TextMargin + lines * fm.lineSpacing() + PaddingBottom);
}

void CListWidgetUse::clearPictures()
{
    // Thumbnails still to come of a listing are not read any more, and dropped when they come.
    if (m_listing != 0) {
        m_reader->dropListing();
        m_listing = 0;
    }
    m_list->clear();
}

void CListWidgetUse::loadLocalPictures()
{
    clearPictures();
    const QDir folder(pictureFolder());
    const QFileInfoList files = folder.entryInfoList(
        {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.bmp")},
        QDir::Files | QDir::Readable, QDir::Name);
    // The items first, with their names: the list is in use while their thumbnails are read.
    QStringList paths;
    for (const QFileInfo &info : files) {
        // Viewer copies are hidden files; an older version's single copy is skipped by name.
        if (info.fileName() == kOldViewerCopy)
            continue;
        const QString text = cleanName(info.fileName());
        auto *item = new QListWidgetItem(m_list);
        item->setText(text);
        item->setToolTip(plainTip(text));
        item->setSizeHint(itemSize(item));
        item->setData(FileRole, info.absoluteFilePath());
        paths << info.absoluteFilePath();
    }
    if (!paths.isEmpty())
        m_listing = m_reader->startListing(paths, thumbnailSize());
}

void CListWidgetUse::onThumbnailRead(int listing, int row, const QString &path, const QImage &image)
{
    // Of a listing that is not on show any more: dropped.
    if (listing != m_listing || image.isNull())
        return;
    QListWidgetItem *item = m_list->item(row);
    if (item && item->data(FileRole).toString() == path)
        item->setIcon(QIcon(QPixmap::fromImage(image)));
}

void CListWidgetUse::enlargeImage(QListWidgetItem *item)
{
    if (!item)
        return;
    // A picture of the folder as its file holds it now.
    const QByteArray bytes = bytesOf(item);
    const QString path = viewerCopyPath(bytes);
    if (!SavedFile::write(path, bytes)) {
        // Not an older picture under the new one's name: nothing is opened.
        ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")),
                              SavedFile::failureText(path), QMessageBox::Ok, this);
        return;
    }
    m_viewerCopies.insert(path);
    // No program on this computer shows pictures: said, not left at nothing happening, with a
    // file that stays (the folder's own, while it holds what is shown), or the copy, which goes
    // with the list.
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    const QString own = item->data(FileRole).toString();
    QFile ownFile(own);
    const bool ownStays = !own.isEmpty() && ownFile.open(QIODevice::ReadOnly) && ownFile.readAll() == bytes;
    const QString text = ownStays ? CInitLanguage::text(LANGKEY("Tip.Picture viewer not opened")) + QLatin1Char('\n')
                                        + QDir::toNativeSeparators(own)
                                  : CInitLanguage::text(LANGKEY("Tip.Picture viewer not opened and copy goes at quit"))
                                        + QLatin1Char('\n') + QDir::toNativeSeparators(path);
    ModalSeam::messageBox(QMessageBox::Warning, CInitLanguage::text(LANGKEY("System.Prompt")), text, QMessageBox::Ok,
                          this);
}
