#include "zarvo/qt/tool_fonts.h"

#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace zarvo::qt {

namespace {

const char* const kFontFolders[] = {"/usr/share/wine/fonts/", "/usr/share/fonts/truetype/wine/"};
const char kAskedFontProperty[] = "zarvoAskedFont";
const QString kTahoma = QStringLiteral("Tahoma");
const QString kDejaVuSans = QStringLiteral("DejaVu Sans");

// The first folder whose file exists and registers wins; addApplicationFont gives -1 for a file it
// cannot use, and the next folder is then tried.
bool LoadWineFont(const char* file) {
    for (const char* folder : kFontFolders) {
        const QString path = QString::fromLatin1(folder) + QString::fromLatin1(file);
        if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0)
            return true;
    }
    return false;
}

QString ScalableStandIn() {
    return QFontDatabase::families().contains(kTahoma) ? kTahoma : kDejaVuSans;
}

// Widgets without the property are not set, so they go on inheriting, but their children are still
// visited.
void ResolveFonts(QWidget& widget, double scale) {
    const QVariant asked = widget.property(kAskedFontProperty);
    if (asked.isValid())
        widget.setFont(FontAtScale(asked.value<QFont>(), scale));
    for (QObject* child : widget.children()) {
        auto* control = qobject_cast<QWidget*>(child);
        if (control && !control->isWindow()) // a dialog of the window follows its own screen
            ResolveFonts(*control, scale);
    }
}

void ResolveWindowFonts(QWidget& window) {
    ResolveFonts(window, ScaleOf(window));
}

// Resolves the window's fonts when it shows and whenever its screen changes.
class ScaleFollower : public QObject {
public:
    explicit ScaleFollower(QWidget& window) : QObject(&window), window_(&window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            // The native window may not exist before the first show, so the screen signal is
            // connected here, and only once, since Show comes again after each hide.
            if (QWindow* handle = window_->windowHandle(); handle && !watching_) {
                watching_ = true;
                connect(handle, &QWindow::screenChanged, this, [this] {
                    if (window_)
                        ResolveWindowFonts(*window_);
                });
            }
            ResolveWindowFonts(*window_);
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    bool watching_ = false;
};

} // namespace

bool LoadToolFonts() {
    // Only success is remembered: after a failure, a later call tries the files again.
    static bool loaded = false;
    if (loaded)
        return true;
    loaded = LoadWineFont("ms_sans_serif.ttf");
    // The result is not needed, as ScalableStandIn looks for the family itself.
    LoadWineFont("tahoma.ttf");
    QFont::insertSubstitutions(kComicSansMs, {QStringLiteral("Comic Neue")});
    if (!loaded)
        QFont::insertSubstitutions(kMsSansSerif, {kDejaVuSans});
    return loaded;
}

QFont ToolFont(const QString& family, double pointSize, bool bold) {
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

void SetToolFont(QWidget& widget, const QString& family, double pointSize, bool bold) {
    const QFont asked = ToolFont(family, pointSize, bold);
    widget.setProperty(kAskedFontProperty, asked);
    widget.setFont(FontAtScale(asked, ScaleOf(widget)));
}

QFont AskedFont(const QWidget& widget) {
    const QVariant asked = widget.property(kAskedFontProperty);
    return asked.isValid() ? asked.value<QFont>() : widget.font();
}

void FollowScreenScale(QWidget& window) {
    new ScaleFollower(window);
    ResolveWindowFonts(window);
}

double ScaleOf(const QWidget& widget) {
    // 96 dots per inch at a pixel ratio of 1.5 gives 1.5; 120 at a ratio of 1 gives 1.25.
    return widget.logicalDpiY() * widget.devicePixelRatioF() / 96.0;
}

QFont FontAtScale(const QFont& asked, double scale) {
    if (qFuzzyCompare(scale, 1.0))
        return asked;
    // QFontInfo describes the face Qt really matched, which may differ from the family asked for.
    const QFontInfo drawn(asked);
    if (QFontDatabase::isScalable(drawn.family(), drawn.styleName()))
        return asked;
    // Capitals as tall as the fixed face draws them at 1x, so that text grows with the scale.
    QFont standIn = ToolFont(ScalableStandIn(), 72.0, asked.bold());
    standIn.setPointSizeF(72.0 * QFontMetricsF(asked).capHeight() /
                          QFontMetricsF(standIn).capHeight());
    return standIn;
}

} // namespace zarvo::qt
