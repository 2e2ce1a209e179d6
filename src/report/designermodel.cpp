#include "designermodel.h"

#include <QUndoCommand>

namespace tabulon::report {

class TemplateCommand : public QUndoCommand
{
public:
    TemplateCommand(DesignerModel &model, ReportTemplate before, ReportTemplate after, const QString &what)
        : QUndoCommand(what), model_(model), before_(std::move(before)), after_(std::move(after))
    {}
    void undo() override { model_.apply(before_); }
    void redo() override { model_.apply(after_); }

private:
    DesignerModel &model_;
    ReportTemplate before_, after_;
};

DesignerModel::DesignerModel(QObject *parent) : QObject(parent) {}

void DesignerModel::reset(const ReportTemplate &t)
{
    undo_.clear();
    template_ = t;
    undo_.setClean();
    Q_EMIT changed();
}

void DesignerModel::apply(const ReportTemplate &t)
{
    template_ = t;
    Q_EMIT changed();
}

bool DesignerModel::push(const ReportTemplate &after, const QString &what)
{
    if (after == template_)
        return true;
    undo_.push(new TemplateCommand(*this, template_, after, what)); // redo() applies it
    return true;
}

const ReportObject *DesignerModel::object(BandKind kind, int index) const
{
    const Band *b = template_.band(kind);
    if (!b || index < 0 || index >= int(b->objects.size()))
        return nullptr;
    return &b->objects[size_t(index)];
}

bool DesignerModel::addBand(BandKind kind)
{
    ReportTemplate t = template_;
    if (t.addBand(kind) < 0)
        return false;
    return push(t, QStringLiteral("Добавить полосу «%1»").arg(bandKindTitle(kind)));
}

bool DesignerModel::removeBand(BandKind kind)
{
    ReportTemplate t = template_;
    const int i = t.bandIndex(kind);
    if (i < 0)
        return false;
    t.bands.erase(t.bands.begin() + i);
    return push(t, QStringLiteral("Удалить полосу «%1»").arg(bandKindTitle(kind)));
}

bool DesignerModel::setBandDataSet(BandKind kind, const QString &dataSet)
{
    ReportTemplate t = template_;
    Band *b = t.band(kind);
    if (!b || !isDataBand(kind))
        return false;
    b->dataSet = dataSet;
    return push(t, QStringLiteral("Набор данных полосы"));
}

bool DesignerModel::setBandHeight(BandKind kind, double height)
{
    ReportTemplate t = template_;
    Band *b = t.band(kind);
    if (!b)
        return false;
    b->height = std::max(0.0, height);
    return push(t, QStringLiteral("Высота полосы"));
}

bool DesignerModel::setBandOptions(BandKind kind, bool stretch, bool repeatOnNewPage)
{
    ReportTemplate t = template_;
    Band *b = t.band(kind);
    if (!b)
        return false;
    b->stretch = stretch;
    b->repeatOnNewPage = repeatOnNewPage;
    return push(t, QStringLiteral("Свойства полосы"));
}

int DesignerModel::addObject(BandKind kind, const ReportObject &object)
{
    ReportTemplate t = template_;
    Band *b = t.band(kind);
    if (!b)
        return -1;
    b->objects.push_back(object);
    const int index = int(b->objects.size()) - 1;
    push(t, object.kind == ObjectKind::Line ? QStringLiteral("Добавить линию") : QStringLiteral("Добавить текст"));
    return index;
}

bool DesignerModel::removeObject(BandKind kind, int index)
{
    if (!object(kind, index))
        return false;
    ReportTemplate t = template_;
    Band *b = t.band(kind);
    b->objects.erase(b->objects.begin() + index);
    return push(t, QStringLiteral("Удалить объект"));
}

bool DesignerModel::changeObject(BandKind kind, int index, const ReportObject &object, const QString &what)
{
    if (!this->object(kind, index))
        return false;
    ReportTemplate t = template_;
    t.band(kind)->objects[size_t(index)] = object;
    return push(t, what);
}

bool DesignerModel::setPage(const PageSetup &page)
{
    ReportTemplate t = template_;
    t.page = page;
    return push(t, QStringLiteral("Параметры страницы"));
}

} // namespace tabulon::report
