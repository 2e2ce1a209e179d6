#pragma once
// The drop-down list of a grid: a cell's lookup or pick list, a filter cell's list. It opens wide
// enough to show its longest entry (within the screen), never narrower than asked, and has a grip
// in its lower right corner by which the user makes it larger or smaller; a size the user gave it
// is kept while the box lives and reported, so that the grid can keep it for its column.
#include <QComboBox>
#include <functional>

namespace grid {

class DropDownBox : public QComboBox
{
    Q_OBJECT
public:
    explicit DropDownBox(QWidget *parent = nullptr);

    // The least width of the list (a column's stored drop-down width); 0 for none.
    void setMinimumListWidth(int width) { minListWidth_ = width; }
    // Told the size of the list whenever the user has resized it.
    std::function<void(QSize)> onListResized;

    // The width the list takes: its longest entry whole, at least the box's and the least width,
    // at most the width of the screen.
    int listWidth() const;
    // The grip of the open list, or nullptr before it first opened.
    QWidget *listGrip() const { return grip_; }

    // Opens the list on the box's entry, or on the first one when it has none, highlighted: the
    // first Down goes to the entry after the one shown.
    void showPopup() override;

    // How a cell's list is opened and where it starts, for the cell's tooltip.
    static QString cellHint();

private:
    void addGrip();
    void listResized(QSize size);

    int minListWidth_ = 0;
    QSize userSize_;
    QWidget *grip_ = nullptr;
};

} // namespace grid
