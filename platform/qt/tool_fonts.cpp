/*
 * Registers the first face file that loads and sets up substitute families, so that later QFont
 * requests by name resolve through them.
 */
#include "zarvo/qt/tool_fonts.h"

#include <QFile>
#include <QFontDatabase>

namespace zarvo::qt {

namespace {
const char* const kMsSansSerifFiles[] = {"/usr/share/wine/fonts/ms_sans_serif.ttf",
                                         "/usr/share/fonts/truetype/wine/ms_sans_serif.ttf"};
}

bool LoadToolFonts() {
    // Only success is remembered; after a failure the next call tries the files again.
    static bool loaded = false;
    if (loaded)
        return true;
    for (const char* file : kMsSansSerifFiles) {
        // addApplicationFont gives -1 for a file it cannot load, and the loop then tries the next
        // path.
        if (QFile::exists(QString::fromLatin1(file)) &&
            QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0) {
            loaded = true;
            break;
        }
    }
    QFont::insertSubstitutions(kComicSansMs, {QStringLiteral("Comic Neue")});
    if (!loaded)
        QFont::insertSubstitutions(kMsSansSerif, {QStringLiteral("DejaVu Sans")});
    return loaded;
}

QFont ToolFont(const QString& family, double pointSize, bool bold) {
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace zarvo::qt
