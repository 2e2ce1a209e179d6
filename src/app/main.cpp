#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tabulon"));
    QApplication::setApplicationDisplayName(QStringLiteral("Графики"));
    // The main window comes with its own window class; until then an empty one stands in.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Графики"));
    window.setGeometry(488, 100, 696, 480);
    window.show();
    return app.exec();
}
