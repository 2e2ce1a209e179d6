/*
 * Makes the carried Liberation fonts available and maps the font names templates use onto them.
 * reportFontFolders lists the candidate folders. registerReportFonts does its work on the first
 * call only: it loads the fonts from the first folder that has any. Then, for each alias whose
 * family the system lacks but whose substitute it has, it installs a Qt font substitution and
 * records it in a shared map. resolvedFontFamily reads that map, so until registration has run it
 * returns every family unchanged.
 */
#include "reportfonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QHash>

namespace tabulon::report {

namespace {

struct Alias
{
    const char16_t *family;
    const char16_t *substitute;
};

// The families templates use and their metric-compatible stand-ins.
constexpr Alias kAliases[] = {
    {u"Arial", u"Liberation Sans"},
    {u"Helvetica", u"Liberation Sans"},
    {u"MS Sans Serif", u"Liberation Sans"},
    {u"Times New Roman", u"Liberation Serif"},
    {u"Times", u"Liberation Serif"},
    {u"Courier New", u"Liberation Mono"},
    {u"Courier", u"Liberation Mono"},
};

QHash<QString, QString> &substitutes()
{
    static QHash<QString, QString> map;
    return map;
}

} // namespace

QStringList reportFontFolders()
{
    QStringList out;
    // applicationDirPath needs a living application object; without one only the build's folder,
    // if any, is offered.
    const QString app = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!app.isEmpty()) {
        out << app + QStringLiteral("/fonts");
        out << QDir::cleanPath(app + QStringLiteral("/../share/tabulon/fonts"));
    }
#ifdef TABULON_FONT_DIR
    out << QStringLiteral(TABULON_FONT_DIR);
#endif
    return out;
}

QStringList registerReportFonts()
{
    static bool done = false;
    static QStringList families;
    if (done)
        return families;
    // Set before any work is done, so every later call returns the same list, even an empty one
    // when no folder had fonts.
    done = true;
    // The first folder that has the fonts wins, so that one build always uses the same files.
    for (const QString &folder : reportFontFolders()) {
        const QDir dir(folder);
        const QStringList files = dir.entryList({QStringLiteral("Liberation*.ttf")}, QDir::Files, QDir::Name);
        if (files.isEmpty())
            continue;
        for (const QString &f : files) {
            const int id = QFontDatabase::addApplicationFont(dir.filePath(f));
            for (const QString &family : QFontDatabase::applicationFontFamilies(id))
                if (!families.contains(family))
                    families << family;
        }
        break;
    }
    // Read after the carried fonts are loaded, so they count as present substitutes.
    const QStringList system = QFontDatabase::families();
    for (const Alias &a : kAliases) {
        const QString family = QString::fromUtf16(a.family), substitute = QString::fromUtf16(a.substitute);
        // A family the machine really has is used as it is: the stand-ins measure the same.
        if (system.contains(family, Qt::CaseInsensitive) || !system.contains(substitute, Qt::CaseInsensitive))
            continue;
        QFont::insertSubstitution(family, substitute);
        // Keyed in lower case, as resolvedFontFamily looks it up, so "arial" and "Arial" resolve
        // alike.
        substitutes().insert(family.toLower(), substitute);
    }
    return families;
}

QString resolvedFontFamily(const QString &family) { return substitutes().value(family.toLower(), family); }

} // namespace tabulon::report
