#pragma once
// Reads a data folder into a document: settings from config.ini, then the ten table files in
// their fixed order, each through a new Tfiler that the document keeps for saving.
namespace tabulon {

class Document;
class DocumentView;

class FolderLoader
{
public:
    FolderLoader(Document &document, DocumentView &view) : doc_(document), view_(view) {}
    void load();

private:
    void readSettings();
    Document &doc_;
    DocumentView &view_;
};

} // namespace tabulon
