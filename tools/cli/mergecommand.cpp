// tabulon-cli merge: what two users changed in one data folder since a common state, put together
// into a new folder, with a line for every conflict.
#include "clisupport.h"
#include "merge/foldermerge.h"
#include "merge/mergedfolderwriter.h"
#include "merge/mergetext.h"

#include <QDir>
#include <array>
#include <optional>

namespace tabulon::cli {

// Every refusal before writeMergedFolder returns before anything is written to the target; the
// command ends with 0 only after the merged folder and its summary are out.
int mergeFolders(const QStringList &args)
{
    QStringList rest = args;
    const QString acceptLoss = QStringLiteral("--accept-loss");
    // --accept-loss is taken out before parsing, since it stands alone, while parseArguments is
    // told only of --to and --prefer.
    const bool lossAccepted = rest.removeAll(acceptLoss) > 0;
    Arguments a;
    if (const QString error = parseArguments(rest, {QStringLiteral("--to"), QStringLiteral("--prefer")}, 3, a);
        !error.isEmpty())
        return usage(error);
    const QStringList folders = a.positional;
    const QString target = a.value("--to"), prefer = a.value("--prefer");
    // Exactly three positional folders are required, in the order BASE, MINE, THEIRS, which loaded
    // and versions keep by index.
    if (folders.size() != 3 || target.isEmpty())
        return usage(QStringLiteral("merge ожидает три папки (BASE MINE THEIRS) и --to OUT"));
    // pick stays empty without --prefer, and then any conflict refuses the merge below; a value
    // such as "both" is a usage error.
    std::optional<merge::Pick> pick;
    if (prefer == u"mine")
        pick = merge::Pick::Mine;
    else if (prefer == u"theirs")
        pick = merge::Pick::Theirs;
    else if (!prefer.isEmpty())
        return usage(QStringLiteral("--prefer ожидает mine или theirs, а не «%1»").arg(prefer));
    // Checked before loading, so a target that cannot take the merge costs no loading; it is
    // checked again once the lock is held.
    if (const QString problem = merge::mergeTargetProblem(target, folders); !problem.isEmpty())
        return fail(problem + QStringLiteral(" Ничего не записано."));

    // The three folders are only read: no lock is taken on them.
    std::array<LoadedFolder, 3> loaded;
    // Each version points at its LoadedFolder's tables, so loaded must live as long as versions
    // and the merge.
    std::array<merge::FolderVersion, 3> versions;
    for (size_t i = 0; i < 3; ++i) {
        QString problem;
        if (!loaded[i].load(folders[int(i)], problem))
            return fail(problem);
        const LoadReport &report = loaded[i].doc.loadReport();
        // A row loading skipped would count as deleted by that side.
        if (report.hasLoss()) {
            // The skipped rows are listed even when the loss is accepted, so the user sees what
            // the merge goes without.
            err() << QStringLiteral("Папка «%1»:\n").arg(QDir::toNativeSeparators(folders[int(i)])) << report.text();
            if (!lossAccepted)
                return fail(QStringLiteral("при загрузке папки «%1» пропущено: %2; ничего не записано. Чтобы объединить без "
                                           "пропущенного, добавьте %3")
                                .arg(QDir::toNativeSeparators(folders[int(i)]))
                                .arg(report.lossCount())
                                .arg(acceptLoss));
        }
        versions[i].tables = &loaded[i].doc.tables();
        // A non-empty problem after this read refuses the merge, even when the tables loaded.
        versions[i].settings = merge::readSettingsFile(folders[int(i)], &problem);
        if (!problem.isEmpty())
            return fail(problem + QStringLiteral("; ничего не записано"));
    }

    // The versions go in as BASE, MINE, THEIRS, the sides that Pick::Mine and Pick::Theirs name.
    merge::FolderMerge merged(versions[0], versions[1], versions[2]);
    const int conflicts = int(merged.conflicts().size());
    if (conflicts > 0 && !pick) {
        // Flushed so the conflict list is out before fail writes its message; for 2 conflicts the
        // message reads "конфликтов: 2".
        out() << merge::conflictsText(merged) << Qt::flush;
        return fail(QStringLiteral("конфликтов: %1; ничего не записано. Чтобы решить все в пользу одной стороны, "
                                   "добавьте --prefer mine или --prefer theirs")
                        .arg(conflicts));
    }
    if (pick)
        merged.resolveAll(*pick);
    // After resolveAll the text is printed again, so the user sees how each conflict was settled.
    out() << merge::conflictsText(merged);

    // Under the target's lock, so that two writers cannot both find it empty and both write.
    FolderWrite write;
    // No --ignore-lock here: a target locked by anyone else always refuses.
    if (const QString problem = write.begin(target); !problem.isEmpty())
        return fail(problem);
    if (const QString problem = merge::mergeTargetProblem(target, folders, true); !problem.isEmpty())
        return fail(problem + QStringLiteral(" Ничего не записано."));
    // Messages of the write go through the BASE folder's desktop.
    if (!merge::writeMergedFolder(merged, target, loaded[0].desktop))
        return fail(QStringLiteral("папка «%1» не записана").arg(QDir::toNativeSeparators(target)));
    out() << merge::mergeSummaryText(merged)
          << QStringLiteral("Объединённый график: %1").arg(QDir::toNativeSeparators(target)) << Qt::endl;
    return 0;
}

} // namespace tabulon::cli
