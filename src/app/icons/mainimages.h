#pragma once
// The main window's image list: the twelve record images (0 to 11), then 12 cut, 13 copy,
// 14 paste, 15 undo, 16 delete the selection, 17 open, 18 save, 19 delete all, 20 redo.
#include <QIcon>

namespace tabulon {

constexpr int kMainImageCount = 21;

QIcon mainImage(int index);

} // namespace tabulon
