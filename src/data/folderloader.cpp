/*
 * Reads a folder's files into the tables for the document's load. readSettings stamps config.ini,
 * empties tSetup and stores the year and client read from it. readTable binds one stored table to
 * its file and fills it, recording a failed read in the load report.
 */
#include "folderloader.h"

#include "configini.h"
#include "loadreport.h"
#include "tableset.h"
#include "tfiler.h"

#include <QDir>

namespace tabulon {

using memtable::Abort;
using memtable::DbError;

void FolderLoader::readSettings(Settings &read)
{
    Table &setup = tables_.tSetup;
    const QString ini = QDir(folder_).filePath(QStringLiteral("config.ini"));
    read.stamp = FileStamp::of(ini);
    const FolderSettings s = readFolderSettings(ini, &report_);
    read.yearFromFile = s.yearFromFile;
    // Only the settings of this folder are kept.
    setup.close();
    setup.open();
    tables_.setFolderSettings(s.year, s.client);
}

std::unique_ptr<Tfiler> FolderLoader::readTable(const StoredTable &stored, const RowSteps &steps)
{
    Table &table = *stored.table;
    const bool readOnly = table.readOnly();
    // Read-only is lifted so that rows can be stored while the file is read, and it is put back
    // once the read returns or throws DbError or Abort.
    table.setReadOnly(false);
    auto filer = std::make_unique<Tfiler>(QDir(folder_).filePath(stored.fileName), table, desktop_);
    filer->setFileSystem(fs_);
    filer->setRowSteps(steps);
    try {
        filer->read(&report_);
    } catch (const DbError &e) {
        report_.add(stored.fileName, 0, e.text());
    } catch (const Abort &) {
    }
    table.setReadOnly(readOnly);
    return filer;
}

} // namespace tabulon
