#pragma once
// Prepared-report files (".frp"): the pages of a prepared report as the preview shows them,
// saved so that they can be shown and printed again later without the data.
//
//   <tabulon-prepared version="1" title="График">
//     <style font="Arial" size="10" bold="false" ... align="left" valign="top" wrap="true"
//            frame="left top" frame-width="0.2" line-width="0.3"/>
//     <page width="210" height="297">
//       <text x="20" y="10" width="70" height="6" style="0">текст</text>
//       <line x="20" y="16" width="190" height="0" style="1"/>
//     </page>
//   </tabulon-prepared>
//
// Reading checks everything and throws ReportError naming the file; nothing half-read is kept.
#include "data/filesystem.h"
#include "prepared.h"

#include <QByteArray>
#include <functional>

namespace tabulon::report {

constexpr int kPreparedFormatVersion = 1;
inline constexpr char kPreparedExtension[] = "frp";

QByteArray preparedToXml(const PreparedReport &report);
PreparedReport preparedFromXml(const QByteArray &xml, const QString &fileName);

// Replaces the file whole or not at all (throws ReportError with the system's text).
void writePreparedFile(const PreparedReport &report, const QString &path, FileSystem &fs = FileSystem::native());
// progress, when given, hears the share read (0..1) every few pages and stops the reading by
// answering false: ReportCancelled is thrown.
PreparedReport readPreparedFile(const QString &path, const std::function<bool(double)> &progress = {}); // throws ReportError

} // namespace tabulon::report
