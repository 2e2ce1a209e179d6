#pragma once
// The pictures of the record grid window's image list, drawn rather than stored so that they stay
// sharp at any scale: 0 first, 1 prior, 2 next, 3 last, 4 insert, 5 delete, 6 edit, 7 post,
// 8 cancel, 9 refresh, 10 find, 11 print.
#include <QIcon>

namespace tabulon {

constexpr int kStorageImageCount = 12;

QIcon storageImage(int index);

} // namespace tabulon
