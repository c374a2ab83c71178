#pragma once

// The application's colour scheme: the usual light one or the dark "Black".
// Widgets that paint by hand read their colours from the application palette,
// so switching the scheme repaints everything consistently.

#include <QObject>
#include <QString>

#include <optional>

namespace vantora::widgets {

enum class ColorScheme { Light, Black };

QString ColorSchemeName(ColorScheme scheme);                       // "Light", "Black"
std::optional<ColorScheme> ColorSchemeFromName(const QString& name);  // case-insensitive

// Puts the scheme in force for the whole application (Fusion style and a
// palette of its own) and tells ColorSchemes::instance() listeners.
void ApplyColorScheme(ColorScheme scheme);
ColorScheme CurrentColorScheme();

class ColorSchemes : public QObject {
    Q_OBJECT
public:
    static ColorSchemes& instance();

signals:
    void changed(vantora::widgets::ColorScheme scheme);
};

}  // namespace vantora::widgets
