/*
 * Keeps the current scheme in a file-level variable, maps schemes to and from their names, and
 * puts a scheme in force by setting the Fusion style with either a hand-built dark palette or that
 * style's standard palette. Each ApplyColorScheme call, even one that repeats the current scheme,
 * emits changed on the single ColorSchemes object.
 */
#include "ColorScheme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace vantora::widgets {

namespace {

// It starts as Light; only ApplyColorScheme changes it and CurrentColorScheme reads it.
ColorScheme g_current = ColorScheme::Light;

// Roles are set for all colour groups first, then the Disabled group is overridden with grey text
// and highlight; the order matters, or the later calls would overwrite them.
QPalette BlackPalette() {
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xe8, 0xe8, 0xe8);
    const QColor button(0x3a, 0x3a, 0x3a), highlight(0x3d, 0x7e, 0xc9), disabled(0x80, 0x80, 0x80);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    p.setColor(QPalette::ToolTipBase, QColor(0x3c, 0x3c, 0x3c));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x30));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6c, 0xb0, 0xff));
    p.setColor(QPalette::LinkVisited, QColor(0xb0, 0x8c, 0xff));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x50, 0x50, 0x50));
    return p;
}

}  // namespace

QString ColorSchemeName(ColorScheme scheme) {
    // Any value other than Black maps to "Light".
    return scheme == ColorScheme::Black ? QStringLiteral("Black") : QStringLiteral("Light");
}

std::optional<ColorScheme> ColorSchemeFromName(const QString& name) {
    // Case is ignored, so "black" gives Black; an unknown name gives nullopt.
    for (const ColorScheme s : {ColorScheme::Light, ColorScheme::Black})
        if (name.compare(ColorSchemeName(s), Qt::CaseInsensitive) == 0) return s;
    return std::nullopt;
}

void ApplyColorScheme(ColorScheme scheme) {
    // It is recorded before the check, so CurrentColorScheme follows the call even without a
    // QApplication, where no style or palette is touched.
    g_current = scheme;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // One style for both schemes, so sizes do not move when it changes.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        // The light palette is read after setStyle, so it comes from the new Fusion style.
        QApplication::setPalette(scheme == ColorScheme::Black ? BlackPalette()
                                                              : QApplication::style()->standardPalette());
    }
    // This is emitted whether or not a QApplication exists.
    emit ColorSchemes::instance().changed(scheme);
}

ColorScheme CurrentColorScheme() { return g_current; }

ColorSchemes& ColorSchemes::instance() {
    static ColorSchemes schemes;
    return schemes;
}

}  // namespace vantora::widgets
