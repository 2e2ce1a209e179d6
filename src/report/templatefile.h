#pragma once
// Template files (".frf"): XML of our own, versioned, with named values and lengths in mm.
//
//   <tabulon-report version="1">
//     <page paper="A4" width="210" height="297" orientation="portrait"
//           left="20" top="10" right="10" bottom="10"/>
//     <band kind="detailData" height="6" dataset="Data" stretch="true">
//       <text x="0" y="0" width="70" height="6" font="Arial" size="10" bold="false"
//             align="left" valign="top" wrap="true" frame="left top right bottom"
//             frame-width="0.2">[Data."InstrumentName"]</text>
//       <line x="0" y="5" width="190" height="0" line-width="0.3"/>
//     </band>
//   </tabulon-report>
//
// Reading checks everything: a damaged or foreign file throws TemplateError naming the file and
// the problem (with its line), never leaves a half-read template behind.
#include "data/filesystem.h"
#include "reporttemplate.h"

#include <QByteArray>

namespace tabulon::report {

// Version 2 added group bands and conditions, hidden empty texts and display formats. A
// template is written in the oldest version that holds it, so one that uses none of these
// reads in older programs as before.
constexpr int kTemplateFormatVersion = 2;

QByteArray templateToXml(const ReportTemplate &t);
// fileName only names the source in error texts.
ReportTemplate templateFromXml(const QByteArray &xml, const QString &fileName);

// Throws TemplateError when the file cannot be read.
ReportTemplate readTemplateFile(const QString &path);
// Replaces the file whole or not at all (throws ReportError with the system's text).
void writeTemplateFile(const ReportTemplate &t, const QString &path, FileSystem &fs = FileSystem::native());

} // namespace tabulon::report
