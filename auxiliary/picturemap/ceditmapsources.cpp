/*
 * Takes a picture file, a name and a description as a map source and puts the picture into the
 * program's maps folder. Browse fills the disabled path field from a file dialog. OK checks that
 * path and name are set, then reuses an identical file already in the folder, refuses a different
 * file of that name, or copies the picture there. On success the stored path becomes the bare file
 * name and the dialog is accepted, so the getters return the three values.
 */
#include "ceditmapsources.h"

#include "cinitlanguage.h"
#include "modalseam.h"
#include "savedfile.h"
#include "textroom.h"
#include "ui_ceditmapsources.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

namespace {
QString tr_(const char *key)
{
    return CInitLanguage::instance()->translate(QString::fromLatin1(key));
}

// True only when both files open, have equal sizes and match in successive 64 KiB chunks; an empty
// read before the end counts as a difference.
bool sameContents(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        const QByteArray chunk = fa.read(1 << 16);
        if (chunk.isEmpty() || chunk != fb.read(chunk.size()))
            return false;
    }
    return true;
}
} // namespace

CEditMapSources::CEditMapSources(QWidget *parent) : QDialog(parent), m_form(new Ui_CEditMapSources)
{
    // Texts are converted with explicit codecs; the process-wide locale codec stays as it is.
    m_form->setupUi(this);
    // The path field cannot be typed into, so the path comes only from the browse dialog.
    m_form->filepath->setEnabled(false);
    // A picture's path, and a name, longer than their field show whole as its tip.
    tipCutText(m_form->filepath);
    tipCutText(m_form->mapName);
    m_form->label->setText(tr_(LANGKEY("Emap.Picture Path:")));
    m_form->label_2->setText(tr_(LANGKEY("Emap.Picture Name:")));
    m_form->label_3->setText(tr_(LANGKEY("Emap.Picture Discribe:")));
    m_form->browse->setText(tr_(LANGKEY("Emap.Browse")));
    m_form->ok->setText(tr_(LANGKEY("Emap.OK")));
    m_form->cancel->setText(tr_(LANGKEY("Emap.Cancel")));
}

CEditMapSources::~CEditMapSources()
{
    delete m_form;
}

void CEditMapSources::on_browse_clicked()
{
    QFileDialog dialog(this, tr_(LANGKEY("Emap.Browse")), QDir::currentPath(),
                       tr_(LANGKEY("Map.Image files")) + QStringLiteral(" (*.png *.xpm *.jpg *.bmp)"));
    dialog.setObjectName(QStringLiteral("mapPictureFileDialog"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    QString path;
    if (ModalSeam::exec(&dialog) == QDialog::Accepted)
        path = dialog.selectedFiles().value(0);
    // A cancelled dialog empties the path field, so a later OK warns that the path is empty.
    m_form->filepath->setText(path);
}

void CEditMapSources::on_ok_clicked()
{
    m_picturePath = m_form->filepath->text();
    m_pictureName = m_form->mapName->text();
    m_pictureDesc = m_form->description->toPlainText();
    // The path is checked before the name, so only the first missing value is reported.
    const char *missing = nullptr;
    if (m_picturePath.isEmpty())
        missing = LANGKEY("Tip.The path of picture is empty!");
    else if (m_pictureName.isEmpty())
        missing = LANGKEY("Tip.The name of picture is empty!");
    if (missing) {
        ModalSeam::messageBox(QMessageBox::Warning, tr_(LANGKEY("System.Prompt")), tr_(missing),
                              QMessageBox::Ok, this);
        return;
    }
    const QString folder = CInitLanguage::instance()->appPath() + QStringLiteral("/maps/");
    QDir().mkpath(folder);
    // Takes the text after the last '/': "C:/pics/floor.png" gives "floor.png". A path with no '/'
    // stays whole, because lastIndexOf returns -1 and mid starts at 0.
    const QString fileName = m_picturePath.mid(m_picturePath.lastIndexOf(QLatin1Char('/')) + 1);
    // The same picture already there is used as it is; a different one of that name is not
    // replaced (other maps may show it) and the operator is told.
    if (QFileInfo::exists(folder + fileName)) {
        if (!sameContents(m_picturePath, folder + fileName)) {
            ModalSeam::messageBox(QMessageBox::Warning, tr_(LANGKEY("System.Prompt")),
                                  tr_(LANGKEY("Tip.A different picture of this name is already in the maps folder!")),
                                  QMessageBox::Ok, this);
            return;
        }
    } else if (!SavedFile::copyNew(m_picturePath, folder + fileName)) {
        ModalSeam::messageBox(QMessageBox::Warning, tr_(LANGKEY("System.Prompt")),
                              SavedFile::failureText(folder + fileName), QMessageBox::Ok, this);
        return;
    }
    // From here on the path names the file inside the maps folder, not the file the operator
    // picked.
    m_picturePath = fileName;
    accept();
}

void CEditMapSources::on_cancel_clicked()
{
    reject();
}
