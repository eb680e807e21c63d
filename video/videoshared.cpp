/*
 * Keeps the process-wide language file, skin folder and video logging category, and registers the
 * compiled-in pictures once. GetLangText reads the language file again on every call.
 */
#include "videotypes.h"

#include <memory>

#include "cinisettings.h"

Q_LOGGING_CATEGORY(lcVideo, "client.video")

namespace {
QString g_languagePath;
std::unique_ptr<CIniSettings> g_language;
QString g_skinPath;
} // namespace

QString GetLangText(const QString &key)
{
    if (!g_language)
        return key;
    const QVariant v = g_language->value(QStringLiteral("String/%1").arg(key));
    // Values read as raw bytes are decoded as UTF-8, and an empty or missing text falls back to
    // the key itself.
    const QString text = v.type() == QVariant::ByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    return text.isEmpty() ? key : text;
}

QString GetSkinPath()
{
    return g_skinPath;
}

namespace videoshared {

void setLanguageFile(const QString &path)
{
    // Only the first non-empty path is kept, until forgetLanguageFile clears it.
    if (!g_languagePath.isEmpty() || path.isEmpty())
        return;
    g_languagePath = path;
    g_language = std::make_unique<CIniSettings>(path);
}

void forgetLanguageFile()
{
    g_languagePath.clear();
    g_language.reset();
}

void setSkinPath(const QString &path)
{
    g_skinPath = path;
}

} // namespace videoshared

static void initVideoImages()
{
    Q_INIT_RESOURCE(video_images);
}

void videoshared::initResources()
{
    static bool done = false;
    if (!done) {
        initVideoImages();
        done = true;
    }
}
