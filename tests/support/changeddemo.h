#pragma once
// A copy of the demo folder loaded into a document that writes through a fault-injecting file
// system, with the first schedule row's note changed: what the save tests write.
#include "data/document.h"
#include "data/documentview.h"
#include "support/faultyfilesystem.h"
#include "support/scripteddesktop.h"
#include "support/testfolder.h"

#include <gtest/gtest.h>

namespace tabulon::test {

inline void loadChangedDemo(TestFolder &data, Document &doc, FaultyFileSystem &fs, ScriptedDesktop &desktop,
                            const QString &note)
{
    data.copyFrom(demoFolder());
    SilentDocumentView view;
    doc.setFolder(data.path());
    doc.load(view);
    ASSERT_TRUE(doc.loadReport().isEmpty()) << doc.loadReport().text().toStdString();
    doc.setFileSystem(fs);
    desktop.allowSystemErrors(true);
    memtable::Table &s = doc.tables().tSchedule;
    s.first();
    s.edit();
    s.fieldByName(u"notes").setAsString(note);
    s.post();
}

} // namespace tabulon::test
