#pragma once
// The pictures of the record grid window's image list, drawn rather than stored so that they stay
// sharp at any scale: 0 first, 1 prior, 2 next, 3 last, 4 insert, 5 delete, 6 edit, 7 post,
// 8 cancel, 9 refresh, 10 find, 11 print.
#include <QIcon>
#include <functional>

class QPainter;

namespace tabulon {

constexpr int kStorageImageCount = 12;

QIcon storageImage(int index);

// A 16 px icon, also at twice the resolution for high-density screens, from a drawing made on a
// 16 x 16 grid.
QIcon drawnIcon(const std::function<void(QPainter &)> &draw);

} // namespace tabulon
