#pragma once
// The width a dialog needs for its caption to be read whole in the window manager's title bar:
// a box sized to its contents alone cuts a long caption («Парамет…траницы»).
#include <QFontMetrics>
#include <QWidget>

namespace tabulon::report {

inline int widthForCaption(const QWidget &window)
{
    // Title bars draw in a bold font, with the icon and three buttons beside the text.
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + 160;
}

} // namespace tabulon::report
