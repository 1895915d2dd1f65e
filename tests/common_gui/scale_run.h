// scale_run.h - what a window test knows of the screen scale its registration runs it at.
//
//   ZARVO_SCALE_TAG     names the run ("x1", "x2", ...); RunArtifactPath puts its pictures in
//                       a folder of that name (the offscreen runs' tag is "offscreen")
//   ZARVO_INK_BASELINE  the ink heights file of the 1x run; unset: nothing to compare with
// CheckInkHeights writes the ink height of each named control (text_fit.h) to
// <test program>-ink.tsv in the run's folder, one "name<TAB>height" line each, and, given a
// baseline, checks that each is the baseline's times the screen's scale, within 15 % (glyphs of one
// face at two sizes are not exact multiples, and the 1x face is a fixed-size one).
#pragma once

#include "text_fit.h"
#include "zarvo/qt/tool_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QTest>
#include <QTextStream>

namespace zarvo::testing {

inline QString ScaleTag() {
    const QString tag = qEnvironmentVariable("ZARVO_SCALE_TAG");
    return tag.isEmpty() ? QStringLiteral("offscreen") : tag;
}

inline QString RunArtifactPath(const QString& artifacts, const QString& name) {
    const QDir folder(artifacts + QLatin1Char('/') + ScaleTag());
    folder.mkpath(QStringLiteral("."));
    return folder.filePath(name);
}

using NamedControls = QList<QPair<QString, QWidget*>>;

inline void CheckInkHeights(const QString& artifacts, const NamedControls& controls) {
    QFile record(RunArtifactPath(artifacts,
                                 QCoreApplication::applicationName() + QStringLiteral("-ink.tsv")));
    QVERIFY(record.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
    QTextStream out(&record);
    QHash<QString, int> heights;
    for (const auto& [name, control] : controls) {
        heights[name] = InkHeight(*control);
        QVERIFY2(heights[name] > 0, qPrintable(name + QStringLiteral(" shows no text")));
        out << name << '\t' << heights[name] << '\n';
    }
    const QString baselinePath = qEnvironmentVariable("ZARVO_INK_BASELINE");
    if (baselinePath.isEmpty())
        return;
    QFile baseline(baselinePath);
    QVERIFY2(baseline.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(baselinePath));
    const double scale = qt::ScaleOf(*controls.first().second);
    int compared = 0;
    while (!baseline.atEnd()) {
        const QStringList fields = QString::fromUtf8(baseline.readLine()).trimmed().split('\t');
        if (fields.size() != 2 || !heights.contains(fields[0]))
            continue;
        const double expected = fields[1].toDouble() * scale;
        const int drawn = heights[fields[0]];
        QVERIFY2(qAbs(drawn - expected) <= 0.15 * expected,
                 qPrintable(QStringLiteral("%1: %2 device pixels tall at %3x, %4 at 1x")
                                .arg(fields[0])
                                .arg(drawn)
                                .arg(scale)
                                .arg(fields[1])));
        ++compared;
    }
    QVERIFY2(compared == heights.size(), "the 1x run measured other controls");
}

} // namespace zarvo::testing
